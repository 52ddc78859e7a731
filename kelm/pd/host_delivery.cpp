// Delivery: what Pd sends a box, routed to the routines its class registered, and which inlet
// a message came in by.
//
// Pd's numbers are floats. A whole number reaches a box as the host's integer message would,
// and any other number as the host's float message, as the host itself sends them; so does a
// number among a message's values, so `priority 1` and `list 60 100` carry what a host's
// message would. Otherwise the routing is the host's:
// - "int" and "float" with a number: to "int" or "float", whichever the class has, converted,
//   the other way only when the class lacks the first; else "anything"; else an error.
// - "list": to the class's "list" routine; without one a one-number list is a number; an
//   empty list is an error.
// - any other selector: the routine of that name (those only the host calls are out of
//   reach), else the attribute of that name, whose value it sets, else "anything".
// - "get NAME...", for a class without a "get" of its own: each attribute named (every one,
//   when none is) answers with its value on the box's rightmost outlet, as "NAME VALUES".
// Anything else is the console error Pd gives an object without a method for it.
//
// The inlet of the message being delivered is kept as a chain of frames on the delivering
// thread's stack; proxy_getinlet walks it from the innermost frame and answers for the first
// frame of its record, so a box that sends into another that sends back sees its own inlet.

#include "kelm/pd/host_side.h"

#include "host_rules.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

struct inlet_frame {
    const t_object* record;
    long inlet;
    const inlet_frame* outer;
};

thread_local const inlet_frame* innermost = nullptr;

// Puts (record, inlet) on this thread's chain for one delivery.
class frame_scope {
public:
    frame_scope(box_data& b, long inlet) noexcept : frame_{b.record, inlet, innermost} {
        if (inlet > 0 && static_cast<std::size_t>(inlet) < b.proxies.size())
            if (const proxy_object* p = b.proxies[static_cast<std::size_t>(inlet)]; p && p->stuffloc)
                *p->stuffloc = inlet;
        innermost = &frame_;
    }
    ~frame_scope() { innermost = frame_.outer; }
    frame_scope(const frame_scope&) = delete;
    frame_scope& operator=(const frame_scope&) = delete;

private:
    inlet_frame frame_;
};

// What the adapter itself throws (running out of memory) stops here: Pd is C.
template <class Body>
void guarded(const box_data& b, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        box_error(b, error.what());
    } catch (...) {
        box_error(b, "unknown error");
    }
}

using long_fn = void (*)(t_object*, t_atom_long);

// Calls a routine with the native arguments of its type code, from the message's atoms.
void call(const method_slot& m, t_object* x, t_symbol* selector, long argc, t_atom* argv) {
    host_rules::call_routine(m.fn, m.type, x, selector, argc, argv, known().empty);
}

void no_method(const box_data& b, const t_symbol* selector) {
    box_error(b, std::string("no method for '") + selector->s_name + "'");
}

bool is_number(const t_atom& a) {
    return a.a_type == atomtype_long || a.a_type == atomtype_float;
}

void deliver_number(box_data& b, t_atom number) {
    const known_symbols& k = known();
    if (!host_rules::deliver_number(b.cls->methods, b.record, number, {k.int_, k.float_, k.list, k.anything}, k.empty))
        no_method(b, number.a_type == atomtype_long ? k.int_ : k.float_);
}

std::string text_of(const t_atom& a) {
    if (a.a_type == atomtype_sym)
        return atom_getsym(&a)->s_name;
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(atom_getfloat(&a)));
    return number;
}

void answer(box_data& b, const attribute_object& a) {
    const std::vector<t_atom> atoms = attribute_value(b, a);
    std::vector<value> values;
    for (const t_atom& atom : atoms)
        if (value v; value_of(atom, v))
            values.push_back(v);
    send_message(b.attribute_outlet, a.name->s_name, values.size(), values.data());
}

void answer_get(box_data& b, long argc, const t_atom* argv) {
    if (argc == 0) {
        for (const attribute_object* a : b.cls->attributes)
            answer(b, *a);
        return;
    }
    for (long i = 0; i < argc; ++i) {
        const attribute_object* a =
            argv[i].a_type == atomtype_sym ? find_attribute(b.cls, atom_getsym(&argv[i])) : nullptr;
        if (a)
            answer(b, *a);
        else
            box_error(b, "doesn't have attribute \"" + text_of(argv[i]) + "\"");
    }
}

void route(box_data& b, t_symbol* selector, long argc, t_atom* argv) {
    const t_class* c = b.cls;
    const known_symbols& k = known();
    if ((selector == k.int_ || selector == k.float_) && argc >= 1 && is_number(argv[0])) {
        deliver_number(b, argv[0]);
        return;
    }
    if (selector == k.list) {
        if (argc > 0 && c->methods.list.reachable())
            call(c->methods.list, b.record, selector, argc, argv);
        else if (argc == 1 && is_number(argv[0]))
            deliver_number(b, argv[0]);
        else if (argc == 0)
            box_error(b, "empty list");
        else
            no_method(b, selector);
        return;
    }
    if (const method_slot m = find_method(c, selector); m.reachable()) {
        call(m, b.record, selector, argc, argv);
        return;
    }
    if (selector == k.get && !c->attributes.empty()) {
        answer_get(b, argc, argv);
        return;
    }
    if (const attribute_object* a = find_attribute(c, selector)) {
        if ((a->flags & attr_flag_readonly) != 0)
            box_error(b, std::string("attribute \"") + a->name->s_name + "\" is read-only");
        else
            set_attribute_value(b.record, a->name, argc, argv);
        return;
    }
    if (c->methods.anything.reachable()) {
        call(c->methods.anything, b.record, selector, argc, argv);
        return;
    }
    no_method(b, selector);
}

void number_arrived(void* host_box, long inlet, double number) {
    box_data& b = *static_cast<box_data*>(host_box);
    guarded(b, [&] {
        const frame_scope frame{b, inlet};
        const t_atom a = atom_of(value{value::kind::number, number, nullptr});
        const method_slot& int_slot = b.cls->methods.int_;
        if (a.a_type == atomtype_long && int_slot.type == methodtype_long) // the common case
            reinterpret_cast<long_fn>(int_slot.fn)(b.record, a.a_w.w_long);
        else
            deliver_number(b, a);
    });
}

void message_arrived(void* host_box, long inlet, const char* selector, std::size_t count, const value* values) {
    box_data& b = *static_cast<box_data*>(host_box);
    guarded(b, [&] {
        constexpr std::size_t held_inline = 8;
        t_atom inline_atoms[held_inline];
        std::vector<t_atom> more;
        t_atom* atoms = inline_atoms;
        if (count > held_inline) {
            more.resize(count);
            atoms = more.data();
        }
        for (std::size_t i = 0; i < count; ++i)
            atoms[i] = atom_of(values[i]);
        const frame_scope frame{b, inlet};
        route(b, gensym(selector), static_cast<long>(count), atoms);
    });
}

} // namespace

const receiver& box_routines() {
    static const receiver routines{&create_box, &destroy_box, &number_arrived, &message_arrived};
    return routines;
}

} // namespace qnw::kelm::pd

long qnw::orvel::proxy_getinlet(t_object* x) {
    for (const qnw::kelm::pd::inlet_frame* f = qnw::kelm::pd::innermost; f; f = f->outer)
        if (f->record == x)
            return f->inlet;
    return 0;
}
