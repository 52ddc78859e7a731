#pragma once

// What every host of the interface does the same way, written once for the hosts this project
// carries (the stand-in host and the Pd binding): the atom setters and getters with their
// conversions, the memory the host hands out, and the call of a registered routine by its type
// code. A host's functions of orvel_api.h call these; plug-ins never include it.
//
// Conversions: a float read as an integer goes toward zero, NaN gives 0 and a value beyond the
// integer's range the nearest end; a null atom reads as 0 or as the empty symbol, and is not
// written. Nothing here calls the host interface, so it compiles alike under any names the host
// gives its functions.

#include "orvel_api.h"

#include <cmath>
#include <cstdlib>
#include <limits>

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

} // namespace qnw::orvel::host_rules
