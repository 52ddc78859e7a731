#pragma once

// The host's way into an object's attributes: it names the attribute by its host attribute
// object, whose "getname" method gives the name under which the object registered it.

#include "kelm/attribute.h"
#include "kelm/symbols.h"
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
    attribute_base* attribute = find_attribute<T>(self, host_attribute);
    if (!attribute) {
        *count = 0;
        return 0;
    }
    const atoms value = *attribute;
    *count = static_cast<long>(value.size());
    if (!*values)
        *values =
            static_cast<orvel::t_atom*>(orvel::sysmem_newptr(static_cast<long>(sizeof(orvel::t_atom) * value.size())));
    std::copy(value.begin(), value.end(), *values);
    return 0;
}

template <class T>
orvel::t_orvel_err kelm_attr_setter(orvel::t_object* self, orvel::t_object* host_attribute, long count,
                                    orvel::t_atom* values) {
    if (attribute_base* attribute = find_attribute<T>(self, host_attribute))
        attribute->set(atoms(values, values + count), false, false);
    return 0;
}

} // namespace qnw::kelm
