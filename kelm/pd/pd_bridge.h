#pragma once

// The bridge between the host interface, as the Pd build implements it, and Pd itself.
//
// The adapter that lets kelm objects live in Pd has two sides. Its host side (host_*.cpp)
// implements the functions kelm calls, with the meaning the host gives them, and keeps the
// records a host keeps: classes, boxes, outlets, attributes, qelems. Its Pd side implements
// this header with Pd's API alone. Neither sees the other's types (Pd's header and the host
// interface both define t_class, t_symbol and gensym, with other meanings), so what crosses
// here is opaque pointers, text, numbers and a table of routines.
//
// Two implementations: pd_bridge.cpp, linked into every external, and pd_bridge_none.cpp,
// which has no host at all and plays Pd's part itself (no_host.h), so that a build program can
// run an object's registration without Pd and the adapter's tests can play a box.
//
// Threads. Pd runs objects on its scheduler's thread, holding its lock; whatever Pd calls here
// runs there, and so does the external's setup. `on_pd_thread` tells whether the calling
// thread is inside such a call. A send, a console line or a clock set from any other thread
// takes Pd's lock first.

#include <cstddef>

namespace qnw::kelm::pd {

// One value of a Pd message: a number (Pd's numbers are floats), a name interned by Pd, or
// anything else a message may carry (a pointer), which the host side takes as nothing.
struct value {
    enum class kind { number, name, other };
    kind type = kind::other;
    double number = 0;
    const char* name = nullptr;
};

struct pd_class; // a class the bridge made in Pd
struct box;      // one object of such a class in a patch
struct inlet;    // an inlet of a box, right of its first
struct outlet;
struct clock;

// What Pd asks of the host side, one table for every class made. `host_box` is the pointer
// the host side gave make_box for the box.
struct receiver {
    // Pd makes a box of the class: the box made with make_box, its inlets and outlets added,
    // or null when the object cannot be made.
    box* (*create)(void* host_class, std::size_t count, const value* arguments);
    // The box leaves its patch; Pd frees the box itself once this returns.
    void (*destroy)(void* host_box);
    // A number into inlet `inlet` (0 the box's own, the leftmost).
    void (*number)(void* host_box, long inlet, double number);
    // Any other message into inlet `inlet`: a list's selector is "list", a bang's "bang".
    void (*message)(void* host_box, long inlet, const char* selector, std::size_t count, const value* values);
};

// Pd's load of the external: runs its entry point on Pd's thread. Nothing it throws gets out.
void load_external(void (*entry)(void* host));

// A class of boxes named `name`, whose boxes Pd makes through `routines.create`.
pd_class* make_class(const char* name, void* host_class, const receiver& routines);

// A box of the class; Pd's calls for it carry `host_box`.
box* make_box(pd_class* c, void* host_box);
// Gives back a box that never reached Pd (its creation failed): the host side is not asked
// again.
void free_box(box* b);

// An inlet right of those the box has, whose messages arrive as inlet `index`.
inlet* add_inlet(box* b, long index);
// What delivers into the inlet; the inlet itself goes with its box.
void free_inlet(inlet* i);
// An outlet right of those the box has.
outlet* add_outlet(box* b);

void send_number(outlet* o, double number);
void send_message(outlet* o, const char* selector, std::size_t count, const value* values);

// A line on Pd's console: a post, or an error that Pd can lead to its box (null: no box).
void post_line(const char* text);
void post_error(const box* b, const char* text);

// A clock that runs `fn(context)` on Pd's thread, once after each set that comes before it
// runs: sets before then collapse into one run.
clock* make_clock(void (*fn)(void* context), void* context);
void set_clock(clock* c);
void free_clock(clock* c);

bool on_pd_thread();

} // namespace qnw::kelm::pd
