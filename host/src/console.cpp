// Console: the lines that object_post and object_error show, each with its owner and kind.
//
// A line's text is kept exactly as given: it is data, never a format, so a '%' stays a '%'; a
// null text is an empty line. Lines come from any thread; one lock orders them. The observer
// is called after the line is recorded, outside the lock, on the thread that showed the line,
// so it may read the console itself. The stand-in shows nothing on the terminal: tests read
// the lines back, and the plug-in echoes its own lines to the standard streams.

#include "lifecycle.h"

#include "orvel_host/console.h"

#include "orvel_api.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

using console_observer = std::function<void(const console_line&)>;

struct console_state {
    std::mutex mutex;
    std::vector<console_line> lines;
    std::shared_ptr<const console_observer> observer;
};

console_state& console() {
    static auto* c = new console_state; // plug-ins may post while the process exits
    return *c;
}

void show(t_object* owner, enum console_line::kind kind, const char* text) {
    console_line line{owner, kind, text ? text : ""};
    std::shared_ptr<const console_observer> observer;
    {
        console_state& c = console();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.lines.push_back(line);
        observer = c.observer;
    }
    if (observer)
        (*observer)(line);
}

} // namespace

std::vector<console_line> console_lines() {
    console_state& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.lines;
}

void clear_console() {
    console_state& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.lines.clear();
}

void observe_console(std::function<void(const console_line&)> observer) {
    auto shared = observer ? std::make_shared<const console_observer>(std::move(observer)) : nullptr;
    console_state& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.observer = std::move(shared);
}

void lifecycle::clear_console_and_observer() {
    console_state& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.lines.clear();
    c.observer.reset();
}

} // namespace orvel_host

void qnw::orvel::object_post(t_object* x, const char* text) {
    orvel_host::show(x, orvel_host::console_line::kind::post, text);
}

void qnw::orvel::object_error(t_object* x, const char* text) {
    orvel_host::show(x, orvel_host::console_line::kind::error, text);
}
