#pragma once

// The host's threads as tests drive them: the main thread (the one that called start()), the
// host's own timer thread, and any other thread. Code can be run on each, and the main loop is
// turned by hand.

#include "orvel_host/export.h"

#include <cstddef>
#include <functional>

namespace orvel_host {

enum class thread { main, timer, other, calling };

// Runs fn on that thread and returns when it has finished; an exception from fn is thrown again
// here. main: fn runs at once, and the caller must be the main thread. timer: fn runs on the
// host's timer thread (at once when the caller is the timer thread). other: fn runs on a fresh
// thread that is then joined. calling: fn runs at once on the calling thread, whichever it is
// (a thread the caller started, or a method that sends on while it runs). Misuse (main from
// another thread, timer before start()) is a std::logic_error.
ORVEL_HOST_API void run_on(thread where, std::function<void()> fn);

// One turn of the main loop, on the main thread only (else std::logic_error): runs every qelem
// that was set when the turn began, once each, in the order they were set. A qelem set during
// the turn runs at the next turn; a qelem freed before its turn comes never runs.
ORVEL_HOST_API void run_main_loop_turn();

// Turns the main loop until no qelem is set, at most max_turns times; returns the turns made.
ORVEL_HOST_API std::size_t run_main_loop_until_idle(std::size_t max_turns = 100);

// The number of qelems set and waiting for their turn.
ORVEL_HOST_API std::size_t pending_qelems();

} // namespace orvel_host
