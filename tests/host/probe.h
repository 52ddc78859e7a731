#pragma once

// A test class for the host tests, registered by hand through class_new and class_addmethod as
// a plug-in would: every method records its call (method, selector, inlet from proxy_getinlet,
// atoms, thread) and then runs the box's hook, so a test can make a box react (send out of its
// outlets, check something) while the host delivers.
//
// A probe box is made with up to two leading integers: its inlet count (default 2) and outlet
// count (default 2), then attribute arguments. Its outlets are made first to last, the first
// untyped and the others typed "made1", "made2", ..., so the first made ends up rightmost.

#include "orvel_host/host.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace probe {

using namespace qnw::orvel;

enum methods : unsigned {
    m_int = 1,
    m_float = 2,
    m_list = 4,
    m_bang = 8,
    m_sym = 16,
    m_anything = 32,
    m_attributes = 64, // "mode" (routines), "locked" (read-only), "level" (offset), "interval" (time)
    m_assist = 128,    // type 9
    all = m_int | m_float | m_list | m_bang | m_sym | m_attributes | m_assist,
};

struct call {
    std::string method;
    std::string selector; // for list and anything
    long inlet;
    std::vector<t_atom> atoms;
    std::thread::id thread;
};

struct state {
    std::mutex mutex;
    std::vector<call> calls;
    std::vector<void*> outlets; // left to right
    std::function<void(t_object* self, const call&)> on_call;
    t_atom_long mode = 0;
};

struct record {
    t_object header;
    state* st;
    t_atom_long level; // the "level" attribute, at an offset
};

// The probe class of that name with those methods, made and registered in "box" once.
t_class* make_class(const std::string& name, unsigned methods = all);

state& of(t_object* box);
std::vector<call> calls(t_object* box);
void on_call(t_object* box, std::function<void(t_object* self, const call&)> hook);

// Sends the value out of the probe's outlet at that left-to-right position (outlet_int).
void send_out(t_object* box, long position, t_atom_long value);

// Probe boxes freed through the free routine since the process started.
extern std::atomic<int> frees;

} // namespace probe
