#pragma once

// What the runner watches of the host while it plays: the values that leave outlets and the
// console's lines. The host has one observer of each; a watch installs its own for as long as it
// lives, and puts back those of the watch it replaced when it goes, so watches nest: a script
// session watches the whole run, `live` watches its boxes' cycles within it, and making a box
// watches for the errors the host shows meanwhile.
//
// A value that leaves an outlet goes first to the delivery collecting what boxes send on the
// calling thread (collect(), sent_values.h), and only when none is to the watch's own observer.
// Watches are made and end on the host's main thread while nothing is delivered; the observers
// run on whichever thread sends, and must be safe for that.

#include "orvel_host/console.h"
#include "orvel_host/patch.h"

#include <functional>

namespace orvel_runner {

class host_watch {
public:
    using outlet_observer = std::function<void(const orvel_host::sent_value&)>;
    using console_observer = std::function<void(const orvel_host::console_line&)>;

    // An observer not given hands what it gets to the watch this one replaces, if any.
    host_watch(outlet_observer outlets, console_observer console);
    ~host_watch();
    host_watch(const host_watch&) = delete;
    host_watch& operator=(const host_watch&) = delete;

    // Hands the line to the watch this one replaced, as if this one were not there.
    void pass_on(const orvel_host::console_line& line) const;

private:
    void install();
    void outlet(const orvel_host::sent_value& v) const;
    void console(const orvel_host::console_line& line) const;

    outlet_observer outlets_;
    console_observer console_;
    host_watch* replaced_;
};

} // namespace orvel_runner
