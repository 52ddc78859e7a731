#pragma once

// Inside the host: what each part does when the session starts, stops or is reset. The control
// API's start(), stop() and reset() (session.cpp) call these in a fixed order.

#include "orvel_api.h"

namespace orvel_host::lifecycle {

// threads.cpp
void start_threads(); // the caller becomes the main thread; the timer thread starts
void stop_threads();  // the timer thread ends; no thread is main or timer any more

// boxes.cpp: frees every live record, newest first.
void free_all_boxes();

// qelems.cpp: forgets every set qelem (the qelems themselves stay with their owners).
void clear_pending_qelems();

// dictionaries.cpp: frees the named dictionaries.
void free_named_dictionaries();

// session.cpp: undoes the bindings made by the control API's bind().
void undo_bindings();

// console.cpp
void clear_console_and_observer();

} // namespace orvel_host::lifecycle
