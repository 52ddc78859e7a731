#pragma once

// What every host of the interface does the same way, written once for the hosts this project
// carries (the stand-in host and the Pd binding): the atom setters and getters with their
// conversions, the memory the host hands out, what class_new and class_addmethod accept, a
// class's table of methods, and the call of a registered routine by its type code. A host's
// functions of orvel_api.h call these; plug-ins never include it.
//
// Conversions: a float read as an integer goes toward zero, NaN gives 0 and a value beyond the
// integer's range the nearest end; a null atom reads as 0 or as the empty symbol, and is not
// written. Nothing here calls the host interface, so it compiles alike under any names the host
// gives its functions.

#include "orvel_api.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <vector>

namespace qnw::orvel::host_rules {

inline t_atom_long integer_of(double v) noexcept {
    if (std::isnan(v))
        return 0;
    constexpr int digits = std::numeric_limits<t_atom_long>::digits; // 63, or 31
    const double limit = std::ldexp(1.0, digits);                    // exactly representable
    if (v >= limit)
        return std::numeric_limits<t_atom_long>::max();
    if (v < -limit)
        return std::numeric_limits<t_atom_long>::min();
    return static_cast<t_atom_long>(v); // truncates toward zero, and fits
}

inline t_orvel_err set_long(t_atom* a, t_atom_long value) noexcept {
    if (!a)
        return 1;
    a->a_type = atomtype_long;
    a->a_w.w_long = value;
    return 0;
}

inline t_orvel_err set_float(t_atom* a, double value) noexcept {
    if (!a)
        return 1;
    a->a_type = atomtype_float;
    a->a_w.w_float = static_cast<t_atom_float>(value);
    return 0;
}

// `empty` is the host's empty symbol, which a null symbol becomes.
inline t_orvel_err set_symbol(t_atom* a, t_symbol* value, t_symbol* empty) noexcept {
    if (!a)
        return 1;
    a->a_type = atomtype_sym;
    a->a_w.w_sym = value ? value : empty;
    return 0;
}

inline t_orvel_err set_object(t_atom* a, void* value) noexcept {
    if (!a)
        return 1;
    a->a_type = atomtype_obj;
    a->a_w.w_obj = static_cast<t_object*>(value);
    return 0;
}

inline t_atom_long long_of(const t_atom* a) noexcept {
    if (!a)
        return 0;
    switch (a->a_type) {
    case atomtype_long:
        return a->a_w.w_long;
    case atomtype_float:
        return integer_of(a->a_w.w_float);
    default:
        return 0;
    }
}

inline t_atom_float float_of(const t_atom* a) noexcept {
    if (!a)
        return 0;
    switch (a->a_type) {
    case atomtype_long:
        return static_cast<t_atom_float>(a->a_w.w_long);
    case atomtype_float:
        return a->a_w.w_float;
    default:
        return 0;
    }
}

inline t_symbol* symbol_of(const t_atom* a, t_symbol* empty) noexcept {
    if (!a || a->a_type != atomtype_sym || !a->a_w.w_sym)
        return empty;
    return a->a_w.w_sym;
}

// Plain malloc and free, so that a leak or a double free shows in the sanitizer builds.
inline void* new_memory(long size) noexcept {
    if (size < 0)
        return nullptr;
    return std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
}

inline void free_memory(void* p) noexcept {
    std::free(p);
}

// class_new's new routine: `type` 8 takes (name, count, atoms), 0 nothing; the argument types
// after it, up to a closing 0, must be none (at most 8 are read). `further` is the variadic
// list after `type`.
inline bool accepts_new_routine(const char* name, method new_fn, long type, va_list further) {
    int more_types = 0;
    if (type != 0)
        for (int next = va_arg(further, int); next != 0 && more_types < 8; next = va_arg(further, int))
            ++more_types;
    return name && *name && new_fn && (type == methodtype_gimme || type == methodtype_none) && more_types == 0;
}

// The size of a class's records: at least the header.
inline long record_size(long size) noexcept {
    return size < static_cast<long>(sizeof(t_object)) ? static_cast<long>(sizeof(t_object)) : size;
}

// The type codes class_addmethod takes.
inline bool is_method_type(int type) noexcept {
    switch (type) {
    case methodtype_none:
    case methodtype_long:
    case methodtype_float:
    case methodtype_sym:
    case methodtype_gimme:
    case methodtype_direct:
        return true;
    default:
        return false;
    }
}

// A class's routine for a selector.
struct method_slot {
    method fn = nullptr;
    long type = -1;
    explicit operator bool() const noexcept { return fn != nullptr; }
    // Whether a message can reach it: the host's own routines (direct calls) it cannot.
    bool reachable() const noexcept { return fn != nullptr && type != methodtype_direct; }
};

struct method_entry {
    t_symbol* name;
    method fn;
    long type;
};

// The selectors whose routines a delivery needs at once, as the host interns them.
struct number_selectors {
    t_symbol* int_;
    t_symbol* float_;
    t_symbol* list;
    t_symbol* anything;
};

// A class's methods in the order first added (a method added again under its name replaces
// the routine in place), with the routines of numbers and lists copied into slots of their
// own, so that a delivery finds them without a search: a class is filled while its plug-in
// registers, before any box of it exists, and only read afterwards.
class method_table {
public:
    method_slot int_;
    method_slot float_;
    method_slot list;
    method_slot anything;

    void add(t_symbol* name, method fn, long type, const number_selectors& numbers) {
        method_entry* entry = nullptr;
        for (method_entry& m : entries_)
            if (m.name == name)
                entry = &m;
        if (entry)
            *entry = method_entry{name, fn, type};
        else
            entries_.push_back(method_entry{name, fn, type});
        const method_slot slot{fn, type};
        if (name == numbers.int_)
            int_ = slot;
        else if (name == numbers.float_)
            float_ = slot;
        else if (name == numbers.list)
            list = slot;
        else if (name == numbers.anything)
            anything = slot;
    }

    // The routine of that name, or an empty slot.
    method_slot find(const t_symbol* name) const noexcept {
        for (const method_entry& m : entries_)
            if (m.name == name)
                return method_slot{m.fn, m.type};
        return {};
    }

    const std::vector<method_entry>& entries() const noexcept { return entries_; }

private:
    std::vector<method_entry> entries_;
};

// Calls a routine registered with type code `type`, with the native arguments of that code
// from a message's atoms; a code no message reaches calls nothing. `empty` as for symbol_of.
inline void call_routine(method fn, long type, t_object* x, t_symbol* selector, long argc, t_atom* argv,
                         t_symbol* empty) {
    using zero_fn = void (*)(t_object*);
    using long_fn = void (*)(t_object*, t_atom_long);
    using float_fn = void (*)(t_object*, double);
    using symbol_fn = void (*)(t_object*, t_symbol*);
    using gimme_fn = void (*)(t_object*, t_symbol*, long, t_atom*);
    const t_atom* first = argc > 0 ? argv : nullptr;
    switch (type) {
    case methodtype_none:
        reinterpret_cast<zero_fn>(fn)(x);
        break;
    case methodtype_long:
        reinterpret_cast<long_fn>(fn)(x, long_of(first));
        break;
    case methodtype_float:
        reinterpret_cast<float_fn>(fn)(x, static_cast<double>(float_of(first)));
        break;
    case methodtype_sym:
        reinterpret_cast<symbol_fn>(fn)(x, symbol_of(first, empty));
        break;
    case methodtype_gimme:
        reinterpret_cast<gimme_fn>(fn)(x, selector, argc, argc > 0 ? argv : nullptr);
        break;
    default:
        break;
    }
}

// A number (an integer or a float atom) to the routine of a class that takes it: "int" or
// "float" as it is, else the other one, converted; else "anything". False when the class has
// none of them. `empty` as for symbol_of.
inline bool deliver_number(const method_table& methods, t_object* x, t_atom number, const number_selectors& selectors,
                           t_symbol* empty) {
    const bool is_int = number.a_type == atomtype_long;
    const method_slot& same = is_int ? methods.int_ : methods.float_;
    const method_slot& other = is_int ? methods.float_ : methods.int_;
    t_symbol* selector = is_int ? selectors.int_ : selectors.float_;
    if (same.reachable()) {
        call_routine(same.fn, same.type, x, selector, 1, &number, empty);
    } else if (other.reachable()) {
        t_atom converted{};
        if (is_int)
            set_float(&converted, static_cast<double>(number.a_w.w_long));
        else
            set_long(&converted, long_of(&number));
        call_routine(other.fn, other.type, x, is_int ? selectors.float_ : selectors.int_, 1, &converted, empty);
    } else if (methods.anything.reachable()) {
        call_routine(methods.anything.fn, methods.anything.type, x, selector, 1, &number, empty);
    } else {
        return false;
    }
    return true;
}

} // namespace qnw::orvel::host_rules
