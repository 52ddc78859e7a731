#pragma once

// One dispatcher per kind of host message: each finds its message in the object's registry,
// turns its native arguments into atoms and calls the message on the delivering thread.
//
// Each takes the host's own argument types, the record as a t_object* first, so the host calls
// it through exactly the signature its type code implies. Registration binds a dispatcher only
// under names the registry holds; a dispatcher that finds no message does nothing. The atoms
// the message returns are dropped, except by "notify", which answers the host with the first
// of them as an integer (0 when there is none). What a message throws stops at the dispatcher
// (host_boundary.h).

#include "kelm/message.h"
#include "kelm/wrapper/host_boundary.h"
#include "kelm/wrapper/kelmwrap.h"
#include "kelm/wrapper/message_names.h"

#include <utility>

namespace qnw::kelm {

template <class T>
message_base* find_message(orvel::t_object* self, orvel::t_symbol* name) noexcept {
    return record_of<T>(self)->object().find_message(name);
}

// The interned name of the host message N, one per name a dispatcher of this plug-in uses. It is
// made when the plug-in file is loaded, as the names of symbols.h are: a block-scope static
// would be made on the first delivery instead, interning under the host's symbol-table lock on
// whichever thread delivers first (an audio thread, perhaps), and tested on every delivery.
template <class N>
inline const symbol message_name{N::name};

template <class T, class N>
message_base* find_message(orvel::t_object* self) noexcept {
    return find_message<T>(self, message_name<N>);
}

// Calls the message found under N's name with the list built right in the call: the message
// takes its arguments by value, and a list made there is its argument, neither copied nor
// moved on the way.
template <class T, class N, class... Values>
atoms call_message(orvel::t_object* self, const Values&... values) {
    message_base* message = find_message<T, N>(self);
    return message ? (*message)(atoms{atom{values}...}) : atoms{};
}

inline atom pointer_atom(void* p) noexcept {
    return atom{static_cast<orvel::t_object*>(p)};
}

template <class T, class N>
void wrapper_method_zero(orvel::t_object* self) {
    at_host_boundary(self, [&] { call_message<T, N>(self); });
}

template <class T, class N>
void wrapper_method_anything(orvel::t_object* self, orvel::t_symbol* selector, long count, orvel::t_atom* args) {
    at_host_boundary(self, [&] {
        if (message_base* message = find_message<T, N>(self)) {
            atoms list{atom{symbol{selector}}};
            list.insert(list.end(), args, args + count);
            (*message)(std::move(list));
        }
    });
}

template <class T, class N>
void wrapper_method_int(orvel::t_object* self, orvel::t_atom_long value) {
    at_host_boundary(self, [&] { call_message<T, N>(self, value); });
}

template <class T, class N>
void wrapper_method_float(orvel::t_object* self, double value) {
    at_host_boundary(self, [&] { call_message<T, N>(self, value); });
}

template <class T, class N>
void wrapper_method_dictionary(orvel::t_object* self, orvel::t_symbol* dictionary_name) {
    orvel::t_dictionary* d = orvel::dictobj_findregistered_retain(dictionary_name);
    at_host_boundary(self, [&] { call_message<T, N>(self, pointer_atom(d)); });
    if (d)
        orvel::dictobj_release(d);
}

template <class T, class N>
void wrapper_method_ptr(orvel::t_object* self, void* p) {
    at_host_boundary(self, [&] { call_message<T, N>(self, pointer_atom(p)); });
}

template <class T, class N>
orvel::t_orvel_err wrapper_method_self_sym_sym_ptr_ptr___err(orvel::t_object* self, orvel::t_symbol* s1,
                                                             orvel::t_symbol* s2, void* p1, void* p2) {
    return at_host_boundary(self, orvel::t_orvel_err{0}, [&] {
        const atoms result = call_message<T, N>(self, self, symbol{s1}, symbol{s2}, pointer_atom(p1), pointer_atom(p2));
        return result.empty() ? 0 : static_cast<orvel::t_orvel_err>(orvel::atom_getlong(&result.front()));
    });
}

template <class T, class N>
void wrapper_method_self_ptr_long_ptr_long_ptr_long(orvel::t_object* self, void* p1, long v1, void* p2, long v2,
                                                    void* p3, long v3) {
    at_host_boundary(self, [&] {
        call_message<T, N>(self, self, pointer_atom(p1), v1, pointer_atom(p2), v2, pointer_atom(p3), v3);
    });
}

template <class T, class N>
void wrapper_method_self_ptr(orvel::t_object* self, void* p) {
    at_host_boundary(self, [&] { call_message<T, N>(self, self, pointer_atom(p)); });
}

template <class T, class N>
void wrapper_method_self_ptr_pt_long(orvel::t_object* self, void* p, orvel::t_pt point, long v) {
    at_host_boundary(self, [&] { call_message<T, N>(self, self, pointer_atom(p), point.x, point.y, v); });
}

template <class T>
void wrapper_method_generic(orvel::t_object* self, orvel::t_symbol* selector, long count, orvel::t_atom* args) {
    at_host_boundary(self, [&] {
        if (message_base* message = find_message<T>(self, selector))
            (*message)(atoms(args, args + count));
    });
}

} // namespace qnw::kelm
