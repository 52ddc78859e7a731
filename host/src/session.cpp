// The session: starting, stopping and resetting the host, the application object, symbol
// bindings made by the control API, and the search-folder calls forwarded to the path side.
//
// reset() puts the host back to an empty patch in a fixed order: the outlet observer goes
// first (a free routine sends nothing, but if one did, no test would hear it), then every box
// (their free routines free their own qelems and dictionaries), then what the boxes left:
// pending qelems, named dictionaries, bindings, search folders and faults, and last the
// console, so that lines posted while freeing are gone too. Loaded plug-ins and registered
// classes stay. start(), stop() and reset() are called from the main thread.

#include "classes.h"
#include "delivery.h"
#include "lifecycle.h"
#include "paths.h"
#include "symbols.h"

#include "orvel_host/host.h"

#include "orvel_api.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

std::atomic<bool> started{false};

std::mutex bindings_mutex;
std::vector<t_symbol*> bound; // symbols bound through bind(), for reset()

t_object* the_application() {
    static t_object app{internal_class(class_kind::application), nullptr};
    return &app;
}

} // namespace

void lifecycle::undo_bindings() {
    std::lock_guard<std::mutex> lock(bindings_mutex);
    for (t_symbol* s : bound)
        s->s_thing = s == known().orvel && started ? the_application() : nullptr;
    bound.clear();
}

void start() {
    lifecycle::start_threads();
    known().orvel->s_thing = the_application();
    started = true;
}

void stop() {
    if (!started.exchange(false))
        return;
    known().orvel->s_thing = nullptr;
    lifecycle::stop_threads();
}

void reset() {
    reset_outlet_observer();
    lifecycle::free_all_boxes();
    fill_new_records(std::nullopt);
    lifecycle::clear_pending_qelems();
    lifecycle::free_named_dictionaries();
    lifecycle::undo_bindings();
    paths::reset();
    lifecycle::clear_console_and_observer();
}

bool running() {
    return started;
}

t_object* application() {
    return started ? the_application() : nullptr;
}

void bind(const std::string& name, void* object) {
    t_symbol* s = gensym(name.c_str());
    s->s_thing = static_cast<t_object*>(object);
    std::lock_guard<std::mutex> lock(bindings_mutex);
    if (std::find(bound.begin(), bound.end(), s) == bound.end())
        bound.push_back(s);
}

void add_search_folder(const std::string& folder) {
    paths::add_search_folder(folder);
}

std::vector<std::string> search_folders() {
    return paths::search_folders();
}

std::string plugin_extension() {
    return paths::plugin_extension();
}

std::optional<std::string> find_plugin_file(const std::string& class_name) {
    return paths::find_plugin_file(class_name);
}

std::optional<std::string> folder_of(short path_id) {
    return paths::folder_of(path_id);
}

void set_path_fault(path_fault which, bool failing) {
    paths::set_fault(which, failing);
}

} // namespace orvel_host
