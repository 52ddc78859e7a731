#pragma once

// Inside the host: what a class is. The plug-in sees t_class only as an opaque pointer; here it
// is the record of everything class_new, class_addmethod, class_addattr and the editor-property
// calls told the host, plus the namespace it was registered in.
//
// Host objects that are not boxes (attribute objects, dictionaries, inlet proxies, the
// application) have classes of their own kinds, made by the host, so that every host object
// starts with a t_object whose o_class tells what it is: object_free and object_getmethod work
// on any of them.
//
// Classes live for the whole process and are never freed; they are filled while the plug-in
// registers (on one thread, before any instance exists) and only read afterwards, so deliveries
// read them without a lock.

#include "host_rules.h"
#include "orvel_api.h"

#include <optional>
#include <string>
#include <vector>

namespace orvel_host {

enum class class_kind {
    instance,    // a class made by class_new: its records are boxes
    attribute,   // attribute objects (attr_offset_new)
    dictionary,  // dictionaries (dictionary_new)
    proxy,       // inlet proxies (proxy_new)
    application, // the application object bound to "orvel"
};

using qnw::orvel::host_rules::method_entry;
using qnw::orvel::host_rules::method_slot;

struct property_entry {
    qnw::orvel::t_symbol* name;
    qnw::orvel::t_symbol* type;
    long flags;
    std::vector<qnw::orvel::t_atom> atoms;
    std::optional<std::string> text;
};

// An attribute object: a host object whose class answers "getname".
struct attribute_object {
    qnw::orvel::t_object header;
    qnw::orvel::t_symbol* name;
    qnw::orvel::t_symbol* type;
    long flags;
    qnw::orvel::attr_get_routine getter;
    qnw::orvel::attr_set_routine setter;
    long offset;
    bool is_time;
    std::string title;
    std::vector<property_entry> properties;
};

// The internal class of a host object kind (not for class_kind::instance).
qnw::orvel::t_class* internal_class(class_kind kind);

class_kind kind_of(const qnw::orvel::t_class* c);
qnw::orvel::t_symbol* name_of(const qnw::orvel::t_class* c);

// The method of that name, or an empty slot.
method_slot find_method_slot(const qnw::orvel::t_class* c, qnw::orvel::t_symbol* name);

// The class's attribute of that name, or null.
attribute_object* find_attribute(const qnw::orvel::t_class* c, qnw::orvel::t_symbol* name);

// The class of a host object, or null for a null pointer.
inline qnw::orvel::t_class* class_of(const void* x) {
    return x ? static_cast<const qnw::orvel::t_object*>(x)->o_class : nullptr;
}

} // namespace orvel_host

// The class record itself (declared opaque in orvel_api.h).
struct qnw::orvel::t_class {
    orvel_host::class_kind kind;
    t_symbol* name;
    method new_fn;
    long new_type; // 8: (name, argc, argv); 0: no arguments
    method free_fn;
    long size;
    method menu_fn;
    qnw::orvel::host_rules::method_table methods;
    std::vector<orvel_host::attribute_object*> attributes; // owned, in the order added
    t_symbol* name_space;                                  // where registered, or null
};
