#pragma once

// Which host method a registered message becomes: one constant table per object class, with a
// row for every name the host gives a meaning of its own (the name, the dispatcher that
// receives it, the host's argument code), and one lookup over it.
//
// A row takes its name and its dispatcher's name from one name type, so the method registered
// under a name always finds the message of that name. "dspsetup" and "orvelclass_setup" have
// no dispatcher: the host calls them itself, at setup, and they are never methods. Any name
// without a row becomes a method of the generic dispatcher with the message's own kind.
//
// The table is built on the first registration of its class and only read afterwards. A lookup
// scans its rows; it runs at registration only, never on the way of a message.

#include "kelm/message.h"
#include "kelm/wrapper/dispatch.h"
#include "kelm/wrapper/message_names.h"

#include <string>

namespace qnw::kelm {

template <class Routine>
orvel::method as_method(Routine routine) noexcept {
    return reinterpret_cast<orvel::method>(routine);
}

struct host_method {
    const char* name;
    orvel::method dispatcher; // null for a name that is never a method
    orvel::e_methodtype type_code;
};

// One row: the host message `name`, received by the dispatcher that `make` makes for it.
template <class Name, class Make>
host_method host_method_row(Name name, Make make, orvel::e_methodtype type_code) noexcept {
    return {Name::name, as_method(make(name)), type_code};
}

// The host method for the message registered under `key`.
template <class T>
host_method host_method_for(const std::string& key, const message_base& message) {
    // Each makes its dispatcher for the name type it is given.
    const auto method_zero = [](auto name) { return &wrapper_method_zero<T, decltype(name)>; };
    const auto method_anything = [](auto name) { return &wrapper_method_anything<T, decltype(name)>; };
    const auto method_int = [](auto name) { return &wrapper_method_int<T, decltype(name)>; };
    const auto method_float = [](auto name) { return &wrapper_method_float<T, decltype(name)>; };
    const auto method_dictionary = [](auto name) { return &wrapper_method_dictionary<T, decltype(name)>; };
    const auto method_ptr = [](auto name) { return &wrapper_method_ptr<T, decltype(name)>; };
    const auto method_notify = [](auto name) { return &wrapper_method_self_sym_sym_ptr_ptr___err<T, decltype(name)>; };
    const auto method_patchline = [](auto name) {
        return &wrapper_method_self_ptr_long_ptr_long_ptr_long<T, decltype(name)>;
    };
    const auto method_self_ptr = [](auto name) { return &wrapper_method_self_ptr<T, decltype(name)>; };
    const auto method_mouse = [](auto name) { return &wrapper_method_self_ptr_pt_long<T, decltype(name)>; };

    static const host_method table[] = {
        host_method_row(wrapper_message_name_bang{}, method_zero, orvel::methodtype_none),
        host_method_row(wrapper_message_name_dblclick{}, method_zero, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_okclose{}, method_zero, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_edclose{}, method_zero, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_loadbang{}, method_zero, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_anything{}, method_anything, orvel::methodtype_gimme),
        host_method_row(wrapper_message_name_int{}, method_int, orvel::methodtype_long),
        host_method_row(wrapper_message_name_float{}, method_float, orvel::methodtype_float),
        host_method_row(wrapper_message_name_dictionary{}, method_dictionary, orvel::methodtype_sym),
        host_method_row(wrapper_message_name_appendtodictionary{}, method_ptr, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_notify{}, method_notify, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_patchlineupdate{}, method_patchline, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_fileusage{}, method_ptr, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_paint{}, method_self_ptr, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mouseenter{}, method_mouse, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mouseleave{}, method_mouse, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mousedown{}, method_mouse, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mouseup{}, method_self_ptr, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mousedragdelta{}, method_mouse, orvel::methodtype_direct),
        host_method_row(wrapper_message_name_mousedoubleclick{}, method_mouse, orvel::methodtype_direct),
        {wrapper_message_name_dspsetup::name, nullptr, orvel::methodtype_none},
        {wrapper_message_name_orvelclass_setup::name, nullptr, orvel::methodtype_none},
    };
    for (const host_method& candidate : table)
        if (key == candidate.name)
            return candidate;
    return {key.c_str(), as_method(&wrapper_method_generic<T>), static_cast<orvel::e_methodtype>(message.type)};
}

} // namespace qnw::kelm
