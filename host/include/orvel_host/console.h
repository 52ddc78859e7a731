#pragma once

// The host console as tests see it: every line that object_post and object_error showed, in
// order, with its owner and kind, and an observer called for each new line.

#include "orvel_host/export.h"
#include "orvel_host/types.h"

#include <functional>
#include <string>
#include <vector>

namespace orvel_host {

struct console_line {
    enum class kind { post, error };
    t_object* owner; // the object given to object_post / object_error, or null
    enum kind kind;
    std::string text; // exactly as given
};

// A copy of the lines shown since the last clear_console() or reset(), oldest first.
ORVEL_HOST_API std::vector<console_line> console_lines();
ORVEL_HOST_API void clear_console();

// Called for each new line, on the thread that showed it, after the line is recorded and with
// no host lock held. nullptr removes the observer.
ORVEL_HOST_API void observe_console(std::function<void(const console_line&)> observer);

} // namespace orvel_host
