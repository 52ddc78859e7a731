// Delivery: messages into inlets, values out of outlets, and which inlet a message came in by.
//
// Everything here runs on the thread that delivers, synchronously: outlet_int passes the value
// to the outlet observer and then to every connected inlet, each of which runs its box's method
// at once, before outlet_int returns. There is no queue and no lock on this path, and nothing is
// allocated unless an observer or an error line does: the box's bookkeeping is reached through
// the record header, its routine through the class's number slots.
//
// The inlet of the message being delivered is kept as a chain of frames on the delivering
// thread's own stack (a thread_local pointer to the innermost frame). proxy_getinlet walks the
// chain from the innermost frame and answers for the first frame of that record, so nested
// deliveries (a box sending into another that sends back into the first) and deliveries on
// several threads at once each see their own inlet. The chain's length also stops a feedback
// loop of cords: past max_depth nested deliveries a delivery is dropped with a "stack
// overflow" console error, as a host does, instead of exhausting the thread's stack.
//
// Connections and the observer are set up from the main thread while nothing is delivered;
// changing them while other threads deliver is outside the contract.
//
// Routing (host/README.md):
// - "int" and "float" with a number, and an integer from an outlet: to "int" or "float",
//   whichever the class has, converted, the other way only when the class lacks the first;
//   else "anything"; else an error.
// - "list": to the class's "list" method; without one a one-number list is a number; an empty
//   list is an error.
// - any other selector: the method of that name (type 9 routines are not reachable), else the
//   attribute of that name, else "anything", else "<class>: doesn't understand "<selector>"".

#include "delivery.h"

#include "atoms.h"
#include "boxes.h"
#include "classes.h"
#include "symbols.h"

#include "orvel_host/patch.h"
#include "orvel_host/threads.h"

#include "host_rules.h"
#include "orvel_api.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

constexpr int max_depth = 512;

struct inlet_frame {
    const t_object* record;
    long inlet;
    const inlet_frame* outer;
    int depth;
};

// One thread_local record, so a delivery finds its thread's state with one look-up.
struct thread_chain {
    const inlet_frame* innermost = nullptr;
    // Set when this thread's chain overflowed: every delivery is dropped until the outermost
    // one has returned, so a loop that fans out ends at once.
    bool overflowed = false;
};

// Initial-exec: the library is loaded with the program (or early enough for the static TLS
// room glibc keeps), and a delivery then reaches its thread's state without a call.
#if defined(__GNUC__) && !defined(_WIN32)
#define ORVEL_HOST_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define ORVEL_HOST_FAST_TLS
#endif

thread_local thread_chain chain ORVEL_HOST_FAST_TLS;

// The error paths stay out of the way of the delivery path.
#if defined(__GNUC__)
#define ORVEL_HOST_COLD __attribute__((noinline, cold))
#else
#define ORVEL_HOST_COLD
#endif

// Puts (record, inlet) on this thread's chain for the duration of one method call.
class frame_scope {
public:
    frame_scope(thread_chain& c, const t_object* record, long inlet)
        : chain_(c), frame_{record, inlet, c.innermost, c.innermost ? c.innermost->depth + 1 : 1} {
        chain_.innermost = &frame_;
    }
    ~frame_scope() {
        chain_.innermost = frame_.outer;
        if (!chain_.innermost)
            chain_.overflowed = false;
    }
    frame_scope(const frame_scope&) = delete;
    frame_scope& operator=(const frame_scope&) = delete;

private:
    thread_chain& chain_;
    inlet_frame frame_;
};

ORVEL_HOST_COLD void overflow(thread_chain& c, const box_data& b) {
    c.overflowed = true;
    box_error(b, "stack overflow");
}

ORVEL_HOST_COLD void no_inlet(const box_data& b, long inlet) {
    box_error(b, "no inlet " + std::to_string(inlet));
}

inline bool too_deep(thread_chain& c, const box_data& b) {
    if (c.overflowed)
        return true;
    if (c.innermost && c.innermost->depth >= max_depth) {
        overflow(c, b);
        return true;
    }
    return false;
}

std::function<void(const sent_value&)> outlet_observer;

using long_fn = void (*)(t_object*, t_atom_long);

// Calls a routine with the native arguments of its type code, from the message's atoms.
void call(const method_slot& m, t_object* x, t_symbol* selector, long argc, t_atom* argv) {
    host_rules::call_routine(m.fn, m.type, x, selector, argc, argv, known().empty);
}

void doesnt_understand(const box_data& b, const t_symbol* selector) {
    box_error(b, std::string("doesn't understand \"") + selector->s_name + "\"");
}

// One number (an integer or a float atom) into the box; the frame is already set.
void deliver_number(box_data& b, t_atom number) {
    const known_symbols& k = known();
    if (!host_rules::deliver_number(b.cls->methods, b.record, number, {k.int_, k.float_, k.list, k.anything}, k.empty))
        doesnt_understand(b, number.a_type == atomtype_long ? k.int_ : k.float_);
}

void set_from_message(box_data& b, const attribute_object& a, long argc, t_atom* argv) {
    if ((a.flags & attr_flag_readonly) != 0) {
        box_error(b, std::string("attribute \"") + a.name->s_name + "\" is read-only");
        return;
    }
    set_attribute_value(b.record, a.name, argc, argv);
}

void route(box_data& b, t_symbol* selector, long argc, t_atom* argv) {
    const known_symbols& k = known();
    const host_rules::method_table& n = b.cls->methods;
    if ((selector == k.int_ || selector == k.float_) && argc >= 1 && is_number(argv[0])) {
        deliver_number(b, argv[0]);
        return;
    }
    if (selector == k.list) {
        if (argc > 0 && n.list.reachable())
            call(n.list, b.record, selector, argc, argv);
        else if (argc == 1 && is_number(argv[0]))
            deliver_number(b, argv[0]);
        else if (argc == 0)
            box_error(b, "empty list");
        else
            doesnt_understand(b, selector);
        return;
    }
    const method_slot m = find_method_slot(b.cls, selector);
    if (m.reachable()) {
        call(m, b.record, selector, argc, argv);
        return;
    }
    if (const attribute_object* a = find_attribute(b.cls, selector)) {
        set_from_message(b, *a, argc, argv);
        return;
    }
    if (n.anything.reachable()) {
        call(n.anything, b.record, selector, argc, argv);
        return;
    }
    doesnt_understand(b, selector);
}

void enter(box_data& b, long inlet) {
    if (inlet > 0) {
        const proxy_object* p = b.proxies[static_cast<std::size_t>(inlet)];
        if (p->stuffloc)
            *p->stuffloc = inlet;
    }
}

// Runs `call` as a delivery into inlet `inlet` of the box: refused for an inlet that does not
// exist or past the nesting limit, otherwise with the inlet's frame on this thread's chain.
template <class Call>
inline void in_inlet_frame(box_data& b, long inlet, Call&& call) {
    if (!inlet_exists(b, inlet)) {
        no_inlet(b, inlet);
        return;
    }
    thread_chain& c = chain;
    if (too_deep(c, b))
        return;
    enter(b, inlet);
    frame_scope frame(c, b.record, inlet);
    call();
}

} // namespace

void deliver_message(box_data& b, long inlet, t_symbol* selector, long argc, t_atom* argv) {
    in_inlet_frame(b, inlet, [&] { route(b, selector ? selector : known().empty, argc, argv); });
}

void deliver_int(box_data& b, long inlet, t_atom_long value) {
    in_inlet_frame(b, inlet, [&] {
        const method_slot& m = b.cls->methods.int_;
        if (m.type == methodtype_long) { // the common case, without building an atom
            reinterpret_cast<long_fn>(m.fn)(b.record, value);
            return;
        }
        t_atom number{};
        atom_setlong(&number, value);
        deliver_number(b, number);
    });
}

void reset_outlet_observer() {
    outlet_observer = nullptr;
}

// ---- Control API ---------------------------------------------------------------------------------

void observe_outlets(std::function<void(const sent_value&)> observer) {
    outlet_observer = std::move(observer);
}

inlet_handle inlet_of(t_object* box, long inlet) {
    box_data& b = require_box(box);
    if (!inlet_exists(b, inlet))
        throw std::invalid_argument(std::string(box_class_name(b)) + " has no inlet " + std::to_string(inlet));
    return {&b, inlet};
}

void deliver(inlet_handle to, t_atom_long value) {
    deliver_int(*static_cast<box_data*>(to.box), to.inlet, value);
}

void deliver_float(inlet_handle to, double value) {
    t_atom number{};
    atom_setfloat(&number, value);
    deliver(to, known().float_, 1, &number);
}

void deliver(inlet_handle to, t_symbol* selector, long argc, t_atom* argv) {
    if (argc < 0 || (argc > 0 && !argv))
        throw std::invalid_argument("deliver: " + std::to_string(argc) + " atoms" + (argv ? "" : " and no array"));
    deliver_message(*static_cast<box_data*>(to.box), to.inlet, selector, argc, argv);
}

void send(t_object* box, long inlet, const std::string& selector, std::vector<t_atom> args, thread from) {
    box_data& b = require_box(box);
    t_symbol* sel = gensym(selector.c_str());
    run_on(from, [&] { deliver_message(b, inlet, sel, static_cast<long>(args.size()), args.data()); });
}

void send_int(t_object* box, long inlet, t_atom_long value, thread from) {
    send(box, inlet, "int", {make_int(value)}, from);
}

void send_float(t_object* box, long inlet, double value, thread from) {
    send(box, inlet, "float", {make_float(value)}, from);
}

void send_list(t_object* box, long inlet, std::vector<t_atom> items, thread from) {
    send(box, inlet, "list", std::move(items), from);
}

} // namespace orvel_host

// ---- Orvel functions -----------------------------------------------------------------------------

long qnw::orvel::proxy_getinlet(t_object* x) {
    for (const orvel_host::inlet_frame* f = orvel_host::chain.innermost; f; f = f->outer)
        if (f->record == x)
            return f->inlet;
    return 0;
}

void* qnw::orvel::outlet_int(void* outlet, t_atom_long value) {
    auto* o = static_cast<orvel_host::outlet_record*>(outlet);
    if (!o)
        return nullptr;
    if (orvel_host::outlet_observer)
        orvel_host::outlet_observer(orvel_host::sent_value{o->owner->record, o->position, value});
    for (const orvel_host::connection& c : o->connections)
        orvel_host::deliver_int(*c.to, c.inlet, value);
    return nullptr;
}
