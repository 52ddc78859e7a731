#pragma once

// The host's way into an object's attributes: it names the attribute by its host attribute
// object, whose "getname" method gives the name under which the object registered it. What the
// attribute throws stops here (host_boundary.h), and the host is told the access failed; while
// a creation applies attribute arguments, it fails that creation instead.

#include "kelm/attribute.h"
#include "kelm/symbols.h"
#include "kelm/wrapper/host_boundary.h"
#include "kelm/wrapper/kelmwrap.h"

#include <algorithm>

namespace qnw::kelm {

template <class T>
attribute_base* find_attribute(orvel::t_object* self, orvel::t_object* host_attribute) {
    const auto getname =
        reinterpret_cast<orvel::getname_routine>(orvel::object_getmethod(host_attribute, k_sym_getname));
    if (!getname)
        return nullptr;
    const orvel::t_symbol* name = getname(host_attribute);
    if (!name)
        return nullptr;
    auto& attributes = record_of<T>(self)->object().attributes;
    const auto found = attributes.find(name->s_name);
    return found == attributes.end() ? nullptr : found->second;
}

template <class T>
orvel::t_orvel_err kelm_attr_getter(orvel::t_object* self, orvel::t_object* host_attribute, long* count,
                                    orvel::t_atom** values) {
    *count = 0;
    return at_host_boundary(self, orvel::t_orvel_err{1}, [&] {
        attribute_base* attribute = find_attribute<T>(self, host_attribute);
        if (!attribute)
            return orvel::t_orvel_err{0};
        const atoms value = *attribute;
        if (!*values)
            *values = static_cast<orvel::t_atom*>(
                orvel::sysmem_newptr(static_cast<long>(sizeof(orvel::t_atom) * value.size())));
        std::copy(value.begin(), value.end(), *values);
        *count = static_cast<long>(value.size());
        return orvel::t_orvel_err{0};
    });
}

template <class T>
orvel::t_orvel_err kelm_attr_setter(orvel::t_object* self, orvel::t_object* host_attribute, long count,
                                    orvel::t_atom* values) {
    const auto set = [&] {
        if (attribute_base* attribute = find_attribute<T>(self, host_attribute))
            attribute->set(atoms(values, values + count), false, false);
        return orvel::t_orvel_err{0};
    };
    if (creation_errors* creation = creation_errors::current()) {
        try {
            return set();
        } catch (...) {
            creation->keep(std::current_exception());
            return orvel::t_orvel_err{1};
        }
    }
    return at_host_boundary(self, orvel::t_orvel_err{1}, set);
}

} // namespace qnw::kelm
