// The bridge without Pd (pd_bridge.h, no_host.h): classes, boxes, inlets, outlets and clocks
// are records of this file's, sends and console lines are kept in order until taken, and the
// program plays Pd's part through no_host.h.
//
// Names travel as text that Pd would have interned: this file interns them in a table of its
// own, whose nodes never move, so a value's name stays valid for the life of the program.

#include "kelm/pd/no_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct qnw::kelm::pd::pd_class {
    std::string name;
    void* host_class;
    receiver routines;
};

struct qnw::kelm::pd::inlet {
    box* owner;
    long index;
};

struct qnw::kelm::pd::outlet {
    box* owner;
    std::size_t position;
};

struct qnw::kelm::pd::box {
    pd_class* made_class;
    void* host;
    std::vector<inlet*> inlets; // right of the first, left to right; null once freed
    std::vector<std::unique_ptr<outlet>> outlets;
};

struct qnw::kelm::pd::clock {
    void (*fn)(void*);
    void* context;
    bool set = false;
};

namespace qnw::kelm::pd {
namespace {

struct state {
    std::mutex pd_lock;
    std::mutex names_mutex;
    std::set<std::string> names;
    std::vector<std::unique_ptr<pd_class>> classes;
    std::deque<clock*> due;     // set, waiting for the next turn
    std::deque<clock*> running; // the turn being run
    std::vector<no_host::sent_message> sent;
    std::vector<no_host::console_line> console;
};

state& the() {
    static auto* s = new state; // lives as long as the program
    return *s;
}

thread_local int calls_as_pd = 0;

// A call into the host side as Pd's thread makes it, holding Pd's lock.
class as_pd {
public:
    as_pd() : lock_{the().pd_lock} { ++calls_as_pd; }
    ~as_pd() { --calls_as_pd; }
    as_pd(const as_pd&) = delete;
    as_pd& operator=(const as_pd&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// Pd's lock for a call from a thread that is not Pd's.
class lock_unless_on_pd_thread {
public:
    lock_unless_on_pd_thread() : locked_{!on_pd_thread()} {
        if (locked_)
            the().pd_lock.lock();
    }
    ~lock_unless_on_pd_thread() {
        if (locked_)
            the().pd_lock.unlock();
    }
    lock_unless_on_pd_thread(const lock_unless_on_pd_thread&) = delete;
    lock_unless_on_pd_thread& operator=(const lock_unless_on_pd_thread&) = delete;

private:
    bool locked_;
};

const char* interned(const std::string& text) {
    state& s = the();
    const std::lock_guard<std::mutex> lock{s.names_mutex};
    return s.names.insert(text).first->c_str();
}

std::string number_text(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

// A word of a box's text as Pd reads it: a number when it is one, a name otherwise.
value word_value(const std::string& word) {
    const bool number_characters = word.find_first_not_of("0123456789+-.eE") == std::string::npos;
    char* end = nullptr;
    const double number = std::strtod(word.c_str(), &end);
    if (number_characters && !word.empty() && end == word.c_str() + word.size())
        return value{value::kind::number, number, nullptr};
    return value{value::kind::name, 0, interned(word)};
}

std::vector<value> words_of(const std::string& text) {
    std::istringstream words{text};
    std::vector<value> values;
    for (std::string word; words >> word;)
        values.push_back(word_value(word));
    return values;
}

std::string message_text(const char* selector, std::size_t count, const value* values) {
    std::string text = selector;
    for (std::size_t i = 0; i < count; ++i)
        text += " " + (values[i].type == value::kind::number ? number_text(values[i].number)
                                                             : std::string(values[i].name ? values[i].name : ""));
    return text;
}

void record_line(bool error, const box* from, const std::string& text) {
    const lock_unless_on_pd_thread lock;
    the().console.push_back(no_host::console_line{error, from, text});
}

} // namespace

void load_external(void (*entry)(void* host)) {
    const as_pd call;
    try {
        entry(nullptr);
    } catch (...) {
        the().console.push_back(no_host::console_line{true, nullptr, "an external failed to load"});
    }
}

pd_class* make_class(const char* name, void* host_class, const receiver& routines) {
    auto made = std::make_unique<pd_class>(pd_class{name, host_class, routines});
    pd_class* c = made.get();
    the().classes.push_back(std::move(made));
    return c;
}

box* make_box(pd_class* c, void* host_box) {
    return new box{c, host_box, {}, {}};
}

void free_box(box* b) {
    delete b;
}

inlet* add_inlet(box* b, long index) {
    auto* i = new inlet{b, index};
    b->inlets.push_back(i);
    return i;
}

void free_inlet(inlet* i) {
    std::replace(i->owner->inlets.begin(), i->owner->inlets.end(), i, static_cast<inlet*>(nullptr));
    delete i;
}

outlet* add_outlet(box* b) {
    b->outlets.push_back(std::make_unique<outlet>(outlet{b, b->outlets.size()}));
    return b->outlets.back().get();
}

void send_number(outlet* o, double number) {
    const lock_unless_on_pd_thread lock;
    the().sent.push_back(no_host::sent_message{o->owner, o->position, "float " + number_text(number)});
}

void send_message(outlet* o, const char* selector, std::size_t count, const value* values) {
    const lock_unless_on_pd_thread lock;
    the().sent.push_back(no_host::sent_message{o->owner, o->position, message_text(selector, count, values)});
}

void post_line(const char* text) {
    record_line(false, nullptr, text);
}

void post_error(const box* b, const char* text) {
    record_line(true, b, text);
}

clock* make_clock(void (*fn)(void* context), void* context) {
    return new clock{fn, context};
}

void set_clock(clock* c) {
    const lock_unless_on_pd_thread lock;
    if (!c->set) {
        c->set = true;
        the().due.push_back(c);
    }
}

void free_clock(clock* c) {
    {
        const lock_unless_on_pd_thread lock;
        for (std::deque<clock*>* clocks : {&the().due, &the().running})
            clocks->erase(std::remove(clocks->begin(), clocks->end(), c), clocks->end());
    }
    delete c;
}

bool on_pd_thread() {
    return calls_as_pd > 0;
}

namespace no_host {

box* make(const std::string& text) {
    const as_pd call;
    std::vector<value> words = words_of(text);
    if (words.empty() || words.front().type != value::kind::name)
        return nullptr;
    const std::string name = words.front().name;
    for (const auto& c : the().classes) {
        if (c->name != name)
            continue;
        if (box* b = c->routines.create(c->host_class, words.size() - 1, words.data() + 1))
            return b;
        break;
    }
    the().console.push_back(console_line{true, nullptr, text + " ... couldn't create"});
    return nullptr;
}

void send(box* b, std::size_t inlet, const std::string& text) {
    const as_pd call;
    const std::vector<value> words = words_of(text);
    if (words.empty())
        return;
    long index = 0;
    if (inlet > 0) {
        if (inlet > b->inlets.size() || !b->inlets[inlet - 1])
            return;
        index = b->inlets[inlet - 1]->index;
    }
    const receiver& r = b->made_class->routines;
    const value& first = words.front();
    if (first.type == value::kind::number && words.size() == 1)
        r.number(b->host, index, first.number);
    else if (first.type == value::kind::number)
        r.message(b->host, index, "list", words.size(), words.data());
    else if (std::string(first.name) == "float" && words.size() > 1 && words[1].type == value::kind::number)
        r.number(b->host, index, words[1].number);
    else
        r.message(b->host, index, first.name, words.size() - 1, words.data() + 1);
}

void remove(box* b) {
    {
        const as_pd call;
        b->made_class->routines.destroy(b->host);
    }
    delete b;
}

std::size_t inlet_count(const box* b) {
    return 1 + static_cast<std::size_t>(
                   std::count_if(b->inlets.begin(), b->inlets.end(), [](const inlet* i) { return i != nullptr; }));
}

std::size_t outlet_count(const box* b) {
    return b->outlets.size();
}

void* host_of(const box* b) {
    return b->host;
}

std::size_t run_clocks() {
    const as_pd call;
    std::size_t ran = 0;
    std::deque<clock*>& turn = the().running;
    turn.swap(the().due); // clocks set from now on wait for the next turn
    while (!turn.empty()) {
        clock* c = turn.front();
        turn.pop_front();
        c->set = false;
        ++ran;
        c->fn(c->context); // may free clocks of this turn, which leave it
    }
    return ran;
}

std::vector<sent_message> take_sent() {
    const std::lock_guard<std::mutex> lock{the().pd_lock};
    std::vector<sent_message> taken;
    taken.swap(the().sent);
    return taken;
}

std::vector<console_line> take_console() {
    const std::lock_guard<std::mutex> lock{the().pd_lock};
    std::vector<console_line> taken;
    taken.swap(the().console);
    return taken;
}

} // namespace no_host

} // namespace qnw::kelm::pd
