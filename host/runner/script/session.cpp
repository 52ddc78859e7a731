/*
 * Plays script lines against the host and prints what comes of them. play() hands each line to
 * play_line(), which reads it, dispatches the command through the run() overloads and then gives
 * the host's main loop a turn, gathering failures from both steps. The observers print from
 * whichever thread caused the event, so mutex_ guards the stream, names_, being_made_ and the
 * line's errors. Calls into the host are made without mutex_, because the observers lock it
 * themselves.
 */
#include "script/session.h"

#include "script/atom_text.h"

#include "orvel_host/threads.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvel_runner {

using orvel_host::t_object;

// Both callbacks capture this, so the session must stay at one address while watch_ lives.
session::session(std::ostream& out)
    : out_(out), watch_([this](const orvel_host::sent_value& v) { print_outlet(v); },
                        [this](const orvel_host::console_line& line) { print_console(line); }) {}

namespace {

// What went wrong in fn: a script_error, or whatever the plug-in threw; nothing when all went
// well.
template <class Fn>
std::optional<std::string> failure_of(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("the plug-in threw something that is not an exception");
    }
    return std::nullopt;
}

} // namespace

bool session::play(std::istream& script, std::ostream& diagnostics) {
    bool all_ran = true;
    std::string line;
    // play_line() stands left of &&, so later lines still run after one has failed. Blank and
    // comment lines count in the numbering.
    for (long number = 1; std::getline(script, line); ++number)
        all_ran = play_line(line, number, diagnostics) && all_ran;
    return all_ran;
}

bool session::play_line(const std::string& line, long number, std::ostream& diagnostics) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_running_ = true;
    }
    // A braced list is evaluated in order: the command first, then the main loop's turn, which is
    // taken even when the command threw.
    const std::optional<std::string> failures[] = {
        failure_of([&] {
            if (const std::optional<command> c = read_command(line))
                run(*c);
        }),
        failure_of(orvel_host::run_main_loop_turn),
    };
    // The host keeps every console line; they are printed already.
    orvel_host::clear_console();
    out_.flush();
    std::vector<std::string> reasons;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_running_ = false;
        // Taken under the same lock that clears the flag, so a late console error cannot slip into
        // the next line's list.
        reasons.swap(line_errors_);
    }
    for (const std::optional<std::string>& failure : failures)
        if (failure)
            reasons.push_back(*failure);
    for (const std::string& reason : reasons)
        diagnostics << "orvel-host: line " << number << ": " << reason << std::endl;
    return reasons.empty();
}

void session::run(const command& c) {
    // Each alternative needs its own run() overload; without one it would convert back to command
    // and recurse endlessly.
    std::visit([this](const auto& each) { run(each); }, c);
}

void session::run(const new_command& c) {
    add_box(c);
}

t_object* session::add_box(const new_command& c) {
    if (boxes_.count(c.box) != 0)
        throw script_error("there is a box \"" + c.box + "\" already");
    set_being_made(c.box);
    t_object* box = nullptr;
    try {
        box = orvel_host::new_box(c.class_name, c.args);
    } catch (...) {
        // Cleared on failure too, or later lines from unnamed records would be printed under this
        // name.
        set_being_made(std::nullopt);
        throw;
    }
    set_being_made(std::nullopt);
    if (!box)
        throw script_error("cannot make box \"" + c.box + "\" of class \"" + c.class_name + '"');
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_[c.box] = box;
    names_[box] = c.box;
    return box;
}

void session::run(const send_command& c) {
    t_object* box = box_named(c.box);
    // The order matters: calling an empty route_ would throw, and only held boxes may reach it.
    if (route_ && held_.count(box) != 0 && route_(box, c))
        return;
    orvel_host::send(box, c.inlet, c.selector, c.args, sender_);
}

void session::run(const connect_command& c) {
    // Both ends are looked up before connecting, so an unknown second name leaves the patch
    // unchanged.
    t_object* from = unheld_box_named(c.from, "connected");
    t_object* to = unheld_box_named(c.to, "connected");
    try {
        orvel_host::connect(from, c.outlet, to, c.inlet);
    } catch (const std::invalid_argument& e) {
        throw script_error(e.what());
    }
}

void session::run(const get_command& c) {
    t_object* box = box_named(c.box);
    std::vector<orvel_host::t_atom> value;
    try {
        value = orvel_host::get_attribute(box, c.attribute);
    } catch (const std::invalid_argument&) {
        throw script_error("box \"" + c.box + "\" has no attribute \"" + c.attribute + '"');
    }
    // Values 60 and 0.5 print as "attr a range 60 0.5"; an empty value ends the line after the
    // attribute's name.
    print("attr " + c.box + ' ' + c.attribute + atoms_text(value));
}

void session::run(const thread_command& c) {
    sender_ = c.sender;
}

void session::run(const free_command& c) {
    t_object* box = unheld_box_named(c.box, "freed");
    orvel_host::free_box(box); // its free routine may still show lines under its name
    // Locked only after free_box() returns, since print_console() takes this non-recursive mutex
    // for lines shown during the free.
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.erase(c.box);
    names_.erase(box);
}

void session::set_being_made(std::optional<std::string> name) {
    std::lock_guard<std::mutex> lock(mutex_);
    being_made_ = std::move(name);
}

t_object* session::box_named(const std::string& name) const {
    const auto found = boxes_.find(name);
    if (found == boxes_.end())
        throw script_error("unknown box \"" + name + '"');
    return found->second;
}

t_object* session::unheld_box_named(const std::string& name, const char* what) const {
    t_object* box = box_named(name);
    if (held_.count(box) != 0)
        throw script_error("box \"" + name + "\" is playing live and cannot be " + what);
    return box;
}

void session::print(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << line << '\n';
}

void session::print_outlet(const orvel_host::sent_value& v) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << "out " << name_of(v.box) << ' ' << v.outlet << ' ' << v.value << '\n';
}

void session::print_console(const orvel_host::console_line& line) {
    const bool error = line.kind == orvel_host::console_line::kind::error;
    std::lock_guard<std::mutex> lock(mutex_);
    // An error "bad" from box "a" prints "error a: bad"; without an owner it prints "error: bad".
    const std::string owner = line.owner ? name_of(line.owner) : std::string();
    out_ << (error ? "error" : "post") << (owner.empty() ? "" : " ") << owner << ": " << line.text << '\n';
    if (error && line_running_)
        line_errors_.push_back((owner.empty() ? "" : "box \"" + owner + "\": ") +
                               "the console shows the error: " + line.text);
}

std::string session::name_of(const t_object* box) const {
    const auto found = names_.find(box);
    if (found != names_.end())
        return found->second;
    // While a box is being made, any record missing from names_ gets its name; otherwise "?".
    return being_made_ ? *being_made_ : "?";
}

} // namespace orvel_runner
