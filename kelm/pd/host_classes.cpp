// Classes: what an object's registration tells the host, and the Pd class made from it.
//
// A class keeps its methods in the order first added (a method added again under its name
// replaces the routine in place) and its attributes in the order added; the routines of
// numbers and lists are copied into slots of their own as methods are added. Registering the
// class in "box" makes its Pd class, once, when every method and attribute is known; Pd then
// makes its boxes by the class's name. The editor properties of attributes are for an editor
// Pd does not have: they are accepted and kept nowhere.

#include "kelm/pd/host_side.h"

#include <cstdarg>
#include <memory>
#include <mutex>
#include <vector>

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

t_class* new_class_record(record_kind kind, const char* name) {
    static auto* classes = new std::vector<std::unique_ptr<t_class>>; // classes live as long as Pd
    static std::mutex mutex;
    auto c = std::make_unique<t_class>();
    c->kind = kind;
    c->name = gensym(name);
    c->new_fn = nullptr;
    c->new_type = 0;
    c->free_fn = nullptr;
    c->size = 0;
    t_class* made = c.get();
    const std::lock_guard<std::mutex> lock{mutex};
    classes->push_back(std::move(c));
    return made;
}

t_symbol* attribute_name(t_object* attribute) {
    return reinterpret_cast<attribute_object*>(attribute)->name;
}

void add_method(t_class* c, method fn, t_symbol* name, long type) {
    const known_symbols& k = known();
    c->methods.add(name, fn, type, {k.int_, k.float_, k.list, k.anything});
}

} // namespace

t_class* internal_class(record_kind kind) {
    static t_class* const attribute = [] {
        t_class* c = new_class_record(record_kind::attribute, "attr_offset");
        add_method(c, reinterpret_cast<method>(&attribute_name), known().getname, methodtype_direct);
        return c;
    }();
    static t_class* const dictionary = new_class_record(record_kind::dictionary, "dictionary");
    static t_class* const proxy = new_class_record(record_kind::proxy, "inlet");
    static t_class* const application = new_class_record(record_kind::application, "orvel");
    switch (kind) {
    case record_kind::attribute:
        return attribute;
    case record_kind::dictionary:
        return dictionary;
    case record_kind::proxy:
        return proxy;
    case record_kind::application:
        return application;
    case record_kind::instance:
        break;
    }
    return nullptr;
}

bool is_kind(const void* x, record_kind kind) {
    return x && static_cast<const t_object*>(x)->o_class && static_cast<const t_object*>(x)->o_class->kind == kind;
}

method_slot find_method(const t_class* c, t_symbol* name) {
    return c->methods.find(name);
}

attribute_object* find_attribute(const t_class* c, t_symbol* name) {
    for (attribute_object* a : c->attributes)
        if (a->name == name)
            return a;
    return nullptr;
}

} // namespace qnw::kelm::pd

using qnw::kelm::pd::attribute_object;
using qnw::kelm::pd::record_kind;

t_class* qnw::orvel::class_new(const char* name, method new_fn, method free_fn, long size, method /*menu_fn*/,
                               long type, ...) {
    va_list further;
    va_start(further, type);
    const bool accepted = host_rules::accepts_new_routine(name, new_fn, type, further);
    va_end(further);
    if (!accepted)
        return nullptr;
    t_class* c = qnw::kelm::pd::new_class_record(record_kind::instance, name);
    c->new_fn = new_fn;
    c->new_type = type;
    c->free_fn = free_fn;
    c->size = host_rules::record_size(size);
    return c;
}

t_orvel_err qnw::orvel::class_addmethod(t_class* c, method fn, const char* name, ...) {
    va_list args;
    va_start(args, name);
    const int type = va_arg(args, int);
    va_end(args); // the closing 0 after the type carries nothing more
    if (!c || !fn || !name || c->kind != record_kind::instance || !host_rules::is_method_type(type))
        return 1;
    qnw::kelm::pd::add_method(c, fn, gensym(name), type);
    return 0;
}

t_orvel_err qnw::orvel::class_register(t_symbol* name_space, t_class* c) {
    if (!name_space || !c || c->kind != record_kind::instance)
        return 1;
    if (name_space == qnw::kelm::pd::known().box && !c->made)
        c->made = qnw::kelm::pd::make_class(c->name->s_name, c, qnw::kelm::pd::box_routines());
    return 0;
}

t_object* qnw::orvel::attr_offset_new(const char* name, t_symbol* type, long flags, method getter, method setter,
                                      long /*offset*/) {
    if (!name || !*name)
        return nullptr;
    auto* a = new attribute_object{};
    a->header.o_class = qnw::kelm::pd::internal_class(record_kind::attribute);
    a->header.o_host = nullptr;
    a->name = gensym(name);
    a->type = type;
    a->flags = flags;
    a->getter = reinterpret_cast<attr_get_routine>(getter);
    a->setter = reinterpret_cast<attr_set_routine>(setter);
    return &a->header;
}

t_orvel_err qnw::orvel::class_addattr(t_class* c, t_object* attr) {
    if (!c || c->kind != record_kind::instance || !qnw::kelm::pd::is_kind(attr, record_kind::attribute))
        return 1;
    auto* a = reinterpret_cast<attribute_object*>(attr);
    if (a->header.o_host)
        return a->header.o_host == c ? 0 : 1; // it belongs to a class already
    a->header.o_host = c;                     // the class's now: object_free leaves it alone
    for (attribute_object*& existing : c->attributes) {
        if (existing->name == a->name) { // a later attribute replaces an earlier one, in place
            delete existing;
            existing = a;
            return 0;
        }
    }
    c->attributes.push_back(a);
    return 0;
}

t_orvel_err qnw::orvel::class_time_addattr(t_class* c, const char* name, const char* /*title*/, long flags) {
    t_object* a = attr_offset_new(name, qnw::kelm::pd::known().time, flags, nullptr, nullptr, 0);
    const t_orvel_err err = a ? class_addattr(c, a) : 1;
    if (err)
        delete reinterpret_cast<attribute_object*>(a);
    return err;
}

t_orvel_err qnw::orvel::class_attr_addattr_format(t_class* c, const char* attr, const char* property,
                                                  t_symbol* /*type*/, long /*flags*/, const char* format, ...) {
    return c && attr && property && format && qnw::kelm::pd::find_attribute(c, gensym(attr)) ? 0 : 1;
}

t_orvel_err qnw::orvel::class_attr_addattr_parse(t_class* c, const char* attr, const char* property, t_symbol* /*type*/,
                                                 long /*flags*/, const char* /*text*/) {
    return c && attr && property && qnw::kelm::pd::find_attribute(c, gensym(attr)) ? 0 : 1;
}

t_orvel_err qnw::orvel::class_attr_addattr_atoms(t_class* c, const char* attr, const char* property, t_symbol* /*type*/,
                                                 long /*flags*/, long argc, t_atom* argv) {
    if (argc < 0 || (argc > 0 && !argv))
        return 1;
    return c && attr && property && qnw::kelm::pd::find_attribute(c, gensym(attr)) ? 0 : 1;
}

method qnw::orvel::object_getmethod(void* x, t_symbol* name) {
    const auto* record = static_cast<const t_object*>(x);
    return record && record->o_class ? qnw::kelm::pd::find_method(record->o_class, name).fn : nullptr;
}
