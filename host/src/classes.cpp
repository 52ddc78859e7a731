// Classes: what a plug-in registers, and the namespaces it registers in.
//
// A class keeps its methods in the order they were first added (a method added again under the
// same name replaces the routine in place) and its attributes in the order added. The routines
// that numbers and lists go to are copied into fixed slots as methods are added, so that the
// delivery of an integer finds its routine without a search and without a lock: classes are
// filled while a plug-in registers, before any instance exists, and only read afterwards.
//
// A namespace maps names to classes; "box" is the one boxes are made from. A name, once
// registered in a namespace, stays with its first class. Classes and namespaces live for the
// whole process; the lock guards the list of classes and the namespaces, not the class records.

#include "classes.h"
#include "symbols.h"

#include "orvel_host/host.h"

#include "orvel_api.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

struct class_registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<t_class>> classes;
    std::map<t_symbol*, std::map<t_symbol*, t_class*>> namespaces;
};

class_registry& registry() {
    static auto* r = new class_registry; // classes outlive every plug-in's static destructors
    return *r;
}

t_symbol* attribute_getname(t_object* attr) {
    return reinterpret_cast<attribute_object*>(attr)->name;
}

t_class* make_class(class_kind kind, const char* name) {
    auto c = std::make_unique<t_class>();
    c->kind = kind;
    c->name = gensym(name);
    c->new_fn = nullptr;
    c->new_type = 0;
    c->free_fn = nullptr;
    c->size = 0;
    c->menu_fn = nullptr;
    c->name_space = nullptr;
    t_class* raw = c.get();
    class_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes.push_back(std::move(c));
    return raw;
}

void add_method(t_class* c, method fn, t_symbol* name, long type) {
    const known_symbols& k = known();
    c->methods.add(name, fn, type, {k.int_, k.float_, k.list, k.anything});
}

} // namespace

t_class* internal_class(class_kind kind) {
    static t_class* const attribute = [] {
        t_class* c = make_class(class_kind::attribute, "attr_offset");
        add_method(c, reinterpret_cast<method>(&attribute_getname), known().getname, methodtype_direct);
        return c;
    }();
    static t_class* const dictionary = make_class(class_kind::dictionary, "dictionary");
    static t_class* const proxy = make_class(class_kind::proxy, "inlet");
    static t_class* const application = make_class(class_kind::application, "orvel");
    switch (kind) {
    case class_kind::attribute:
        return attribute;
    case class_kind::dictionary:
        return dictionary;
    case class_kind::proxy:
        return proxy;
    case class_kind::application:
        return application;
    case class_kind::instance:
        break;
    }
    throw std::logic_error("internal_class: not a host object kind");
}

class_kind kind_of(const t_class* c) {
    return c->kind;
}

t_symbol* name_of(const t_class* c) {
    return c->name;
}

method_slot find_method_slot(const t_class* c, t_symbol* name) {
    return c ? c->methods.find(name) : method_slot{};
}

attribute_object* find_attribute(const t_class* c, t_symbol* name) {
    if (!c)
        return nullptr;
    for (attribute_object* a : c->attributes)
        if (a->name == name)
            return a;
    return nullptr;
}

// ---- Control API ---------------------------------------------------------------------------------

t_class* find_class(const std::string& name, const std::string& name_space) {
    t_symbol* ns = gensym(name_space.c_str());
    t_symbol* n = gensym(name.c_str());
    class_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto space = r.namespaces.find(ns);
    if (space == r.namespaces.end())
        return nullptr;
    auto found = space->second.find(n);
    return found == space->second.end() ? nullptr : found->second;
}

class_info describe(const t_class* c) {
    if (!c)
        throw std::invalid_argument("describe: null class");
    class_info info;
    info.name = c->name->s_name;
    info.name_space = c->name_space ? c->name_space->s_name : "";
    info.record_size = c->size;
    info.has_free = c->free_fn != nullptr;
    for (const method_entry& m : c->methods.entries())
        info.methods.push_back(method_info{m.name->s_name, m.type});
    for (const attribute_object* a : c->attributes) {
        attribute_info ai;
        ai.name = a->name->s_name;
        ai.type = a->type ? a->type->s_name : "";
        ai.flags = a->flags;
        ai.has_getter = a->getter != nullptr;
        ai.has_setter = a->setter != nullptr;
        ai.offset = a->offset;
        ai.title = a->title;
        for (const property_entry& p : a->properties)
            ai.properties.push_back(
                property_info{p.name->s_name, p.type ? p.type->s_name : "", p.flags, p.atoms, p.text});
        info.attributes.push_back(std::move(ai));
    }
    return info;
}

method find_method(const t_class* c, const std::string& name, long* type) {
    const method_slot slot = find_method_slot(c, gensym(name.c_str()));
    if (type)
        *type = slot.type;
    return slot.fn;
}

} // namespace orvel_host

// ---- Orvel functions -----------------------------------------------------------------------------

t_class* qnw::orvel::class_new(const char* name, method new_fn, method free_fn, long size, method menu_fn, long type,
                               ...) {
    va_list further;
    va_start(further, type);
    const bool accepted = host_rules::accepts_new_routine(name, new_fn, type, further);
    va_end(further);
    if (!accepted)
        return nullptr;
    t_class* c = orvel_host::make_class(orvel_host::class_kind::instance, name);
    c->new_fn = new_fn;
    c->new_type = type;
    c->free_fn = free_fn;
    c->size = host_rules::record_size(size);
    c->menu_fn = menu_fn;
    return c;
}

t_orvel_err qnw::orvel::class_addmethod(t_class* c, method fn, const char* name, ...) {
    va_list args;
    va_start(args, name);
    const int type = va_arg(args, int);
    va_end(args); // the closing 0 after the type code carries nothing more
    if (!c || !fn || !name || c->kind != orvel_host::class_kind::instance || !host_rules::is_method_type(type))
        return 1;
    orvel_host::add_method(c, fn, gensym(name), type);
    return 0;
}

t_orvel_err qnw::orvel::class_register(t_symbol* name_space, t_class* c) {
    if (!name_space || !c || c->kind != orvel_host::class_kind::instance)
        return 1;
    orvel_host::class_registry& r = orvel_host::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto [it, inserted] = r.namespaces[name_space].try_emplace(c->name, c);
    if (!inserted)
        return it->second == c ? 0 : 1;
    if (!c->name_space)
        c->name_space = name_space;
    return 0;
}

method qnw::orvel::object_getmethod(void* x, t_symbol* name) {
    return orvel_host::find_method_slot(orvel_host::class_of(x), name).fn;
}
