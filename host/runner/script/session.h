#pragma once

// A script played against the host: the boxes it named, the thread its sends come from, and the
// events it prints.
//
// Every event is one line on `out`, in the order it happened. Values leaving outlets and console
// lines arrive through the host's observers on whichever thread caused them, so the printing and
// the box names share one mutex. A send from the timer or another thread returns only when its
// delivery is over, so all of a line's events are printed when the line is done; `out` is then
// flushed, which keeps them in order with what the plug-in itself writes.
//
// Boxes are printed under their script names. A line the host shows while a box is being made
// belongs to that box: its record is not known before its new routine returns.
//
// A console error shown while a line runs (its sends, the box it makes, the main loop's turn
// after it) is that line's failure: it is printed as an event like any other line, and named on
// the diagnostics with the line's number, so that a script whose plug-in complained exits with
// status 1. Console lines shown between lines (live's audio thread hands its own over) belong to
// no line.

#include "chain/host_watch.h"
#include "script/script.h"

#include "orvel_host/console.h"
#include "orvel_host/patch.h"

#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvel_runner {

class session {
public:
    // Observes the host's outlets and console from now on; the host must be running.
    explicit session(std::ostream& out);
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // Runs the script line by line, turning the host's main loop once after each line. A line
    // that cannot be run is reported on `diagnostics` as "orvel-host: line N: reason" and
    // skipped; a console error it caused as "orvel-host: line N: box "NAME": the console shows
    // the error: TEXT" ("box ..." only for a box's line). Returns whether every line ran
    // without a console error.
    bool play(std::istream& script, std::ostream& diagnostics);

    // Runs one line of a script, numbered `number`, as play() does. Returns whether it ran
    // without a console error.
    bool play_line(const std::string& line, long number, std::ostream& diagnostics);

    // A box made as a `new` line makes it. Throws script_error.
    orvel_host::t_object* add_box(const new_command& c);

    // From now on script lines may neither free the box nor connect it: another thread plays it.
    void hold(const orvel_host::t_object* box) { held_.insert(box); }

    // Sends to a held box are offered to `route` first, which takes the ones it delivers itself
    // (returns true) and throws script_error for one it refuses; the rest go to the host.
    using send_route = std::function<bool(orvel_host::t_object* box, const send_command& c)>;
    void route_held_sends(send_route route) { route_ = std::move(route); }

    // Prints "out NAME OUTLET VALUE" for a value that left an outlet: what the session's own
    // outlet observer does, for one that takes its place.
    void print_outlet(const orvel_host::sent_value& v);
    // Prints a console line as the session's console observer does.
    void print_console(const orvel_host::console_line& line);

private:
    // Each throws script_error when the patch refuses the command.
    void run(const command& c);
    void run(const new_command& c);
    void run(const send_command& c);
    void run(const connect_command& c);
    void run(const get_command& c);
    void run(const thread_command& c);
    void run(const free_command& c);

    void set_being_made(std::optional<std::string> name);
    orvel_host::t_object* box_named(const std::string& name) const;
    orvel_host::t_object* unheld_box_named(const std::string& name, const char* what) const;
    void print(const std::string& line);
    std::string name_of(const orvel_host::t_object* box) const; // with mutex_ held

    std::ostream& out_;
    orvel_host::thread sender_ = orvel_host::thread::main;

    std::map<std::string, orvel_host::t_object*> boxes_; // by script name
    std::set<const orvel_host::t_object*> held_;
    send_route route_;

    // The observers run on any thread; what they print and read is guarded. The names change
    // only on the main thread, and only under the mutex.
    mutable std::mutex mutex_;
    std::map<const orvel_host::t_object*, std::string> names_;
    std::optional<std::string> being_made_;
    bool line_running_ = false;
    std::vector<std::string> line_errors_; // console errors of the running line, as reported
    host_watch watch_;                     // last: its observers use all of the above
};

} // namespace orvel_runner
