// Attributes: attribute objects, a class's attributes and their editor properties, and setting
// and reading attribute values.
//
// An attribute object (attr_offset_new) is a host object whose class answers "getname"; once
// added to a class (class_addattr) it belongs to the class, for the life of the process. Its
// value is set and read through the routines it was made with. Without a setter or getter the
// host does what an offset attribute asks: it reads and writes the record at the offset, for
// the plain types ("long", "float32", "float64", "char", "symbol"); for an offset inside the
// host header, or another type (a time attribute, made by class_time_addattr, has no routines)
// the host keeps the atoms itself, per box.
//
// Editor properties are kept per attribute in the order they were added; a property added again
// under the same name replaces the value in place. They are only recorded, for describe().
//
// Setting goes through one function for every way a value arrives: a message named after the
// attribute, "@name values" in the box's arguments (attr_args_process), a dictionary
// (attr_dictionary_process) and object_attr_setvalueof. A read-only attribute (flag 0x202)
// refuses them all. The set runs on the calling thread; deferring is the plug-in's affair.

#include "atoms.h"
#include "boxes.h"
#include "classes.h"
#include "delivery.h"
#include "dictionaries.h"
#include "symbols.h"

#include "orvel_host/patch.h"

#include "orvel_api.h"

#include <cstdarg>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

bool names_an_attribute(const t_atom& a) {
    return a.a_type == atomtype_sym && a.a_w.w_sym && a.a_w.w_sym->s_name[0] == '@';
}

// Whether the host reads and writes this attribute in the record itself.
bool in_record(const attribute_object& a) {
    if (a.offset < static_cast<long>(sizeof(t_object)))
        return false;
    const known_symbols& k = known();
    return a.type == k.long_ || a.type == k.float32 || a.type == k.float64 || a.type == k.char_ || a.type == k.symbol;
}

template <typename T>
T* field(t_object* x, long offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(x) + offset);
}

void write_field(t_object* x, const attribute_object& a, long argc, t_atom* argv) {
    if (argc < 1)
        return;
    const known_symbols& k = known();
    if (a.type == k.long_)
        *field<t_atom_long>(x, a.offset) = atom_getlong(argv);
    else if (a.type == k.float32)
        *field<float>(x, a.offset) = static_cast<float>(atom_getfloat(argv));
    else if (a.type == k.float64)
        *field<double>(x, a.offset) = atom_getfloat(argv);
    else if (a.type == k.char_)
        *field<char>(x, a.offset) = static_cast<char>(atom_getlong(argv));
    else if (a.type == k.symbol)
        *field<t_symbol*>(x, a.offset) = atom_getsym(argv);
}

std::vector<t_atom> read_field(t_object* x, const attribute_object& a) {
    const known_symbols& k = known();
    t_atom v{};
    if (a.type == k.long_)
        atom_setlong(&v, *field<t_atom_long>(x, a.offset));
    else if (a.type == k.float32)
        atom_setfloat(&v, *field<float>(x, a.offset));
    else if (a.type == k.float64)
        atom_setfloat(&v, *field<double>(x, a.offset));
    else if (a.type == k.char_)
        atom_setlong(&v, *field<char>(x, a.offset));
    else
        atom_setsym(&v, *field<t_symbol*>(x, a.offset));
    return {v};
}

stored_value* kept_value(box_data& b, t_symbol* name) {
    for (stored_value& v : b.values)
        if (v.name == name)
            return &v;
    return nullptr;
}

t_orvel_err add_property(t_class* c, const char* attr, const char* property, t_symbol* type, long flags,
                         std::vector<t_atom> atoms, std::optional<std::string> text) {
    if (!c || !attr || !property)
        return 1;
    attribute_object* a = find_attribute(c, gensym(attr));
    if (!a)
        return 1;
    t_symbol* name = gensym(property);
    for (property_entry& p : a->properties) {
        if (p.name == name) {
            p = property_entry{name, type, flags, std::move(atoms), std::move(text)};
            return 0;
        }
    }
    a->properties.push_back(property_entry{name, type, flags, std::move(atoms), std::move(text)});
    return 0;
}

attribute_object* new_attribute(t_symbol* name, t_symbol* type, long flags, method getter, method setter, long offset) {
    auto* a = new attribute_object{};
    a->header.o_class = internal_class(class_kind::attribute);
    a->header.o_host = nullptr;
    a->name = name;
    a->type = type;
    a->flags = flags;
    a->getter = reinterpret_cast<attr_get_routine>(getter);
    a->setter = reinterpret_cast<attr_set_routine>(setter);
    a->offset = offset;
    a->is_time = false;
    return a;
}

} // namespace

t_orvel_err set_attribute_value(t_object* x, t_symbol* name, long argc, t_atom* argv) {
    box_data* b = box_of(x);
    if (!b || !name)
        return 1;
    attribute_object* a = find_attribute(b->cls, name);
    if (!a || (a->flags & attr_flag_readonly) != 0)
        return 1;
    if (argc < 0 || (argc > 0 && !argv))
        return 1;
    if (a->setter)
        return a->setter(x, reinterpret_cast<t_object*>(a), argc, argv);
    if (in_record(*a)) {
        write_field(x, *a, argc, argv);
        return 0;
    }
    std::vector<t_atom> atoms(argv, argv + argc);
    if (stored_value* v = kept_value(*b, name))
        v->atoms = std::move(atoms);
    else
        b->values.push_back(stored_value{name, std::move(atoms)});
    return 0;
}

// ---- Control API ---------------------------------------------------------------------------------

std::vector<t_atom> get_attribute(t_object* box, const std::string& name) {
    box_data& b = require_box(box);
    attribute_object* a = find_attribute(b.cls, gensym(name.c_str()));
    if (!a)
        throw std::invalid_argument("get_attribute: " + std::string(box_class_name(b)) + " has no attribute \"" + name +
                                    "\"");
    if (a->getter) {
        long argc = 0;
        t_atom* argv = nullptr;
        a->getter(box, reinterpret_cast<t_object*>(a), &argc, &argv);
        std::vector<t_atom> out;
        if (argv && argc > 0)
            out.assign(argv, argv + argc);
        sysmem_freeptr(argv);
        return out;
    }
    if (in_record(*a))
        return read_field(box, *a);
    if (stored_value* v = kept_value(b, a->name))
        return v->atoms;
    return {};
}

long set_attribute(t_object* box, const std::string& name, std::vector<t_atom> values) {
    require_box(box);
    return static_cast<long>(
        set_attribute_value(box, gensym(name.c_str()), static_cast<long>(values.size()), values.data()));
}

} // namespace orvel_host

// ---- Orvel functions: classes --------------------------------------------------------------------

t_object* qnw::orvel::attr_offset_new(const char* name, t_symbol* type, long flags, method getter, method setter,
                                      long offset) {
    if (!name || !*name)
        return nullptr;
    return reinterpret_cast<t_object*>(orvel_host::new_attribute(gensym(name), type, flags, getter, setter, offset));
}

t_orvel_err qnw::orvel::class_addattr(t_class* c, t_object* attr) {
    if (!c || !attr || orvel_host::class_of(attr) != orvel_host::internal_class(orvel_host::class_kind::attribute) ||
        c->kind != orvel_host::class_kind::instance)
        return 1;
    auto* a = reinterpret_cast<orvel_host::attribute_object*>(attr);
    if (a->header.o_host)
        return a->header.o_host == c ? 0 : 1; // it belongs to a class already
    a->header.o_host = c;                     // marks it as the class's: object_free leaves it alone
    for (auto*& existing : c->attributes) {
        if (existing->name == a->name) { // the later attribute replaces the earlier, in place
            delete existing;
            existing = a;
            return 0;
        }
    }
    c->attributes.push_back(a);
    return 0;
}

t_orvel_err qnw::orvel::class_time_addattr(t_class* c, const char* name, const char* title, long flags) {
    if (!c || !name || !*name)
        return 1;
    orvel_host::attribute_object* a =
        orvel_host::new_attribute(gensym(name), orvel_host::known().time, flags, nullptr, nullptr, 0);
    a->is_time = true;
    a->title = title ? title : "";
    const t_orvel_err err = class_addattr(c, reinterpret_cast<t_object*>(a));
    if (err)
        delete a;
    return err;
}

t_orvel_err qnw::orvel::class_attr_addattr_format(t_class* c, const char* attr, const char* property, t_symbol* type,
                                                  long flags, const char* format, ...) {
    std::vector<t_atom> atoms;
    bool well_formed = format != nullptr;
    va_list args;
    va_start(args, format);
    for (const char* f = format; well_formed && *f; ++f) {
        t_atom a{};
        switch (*f) {
        case 's':
            atom_setsym(&a, va_arg(args, t_symbol*));
            break;
        case 'l':
            atom_setlong(&a, va_arg(args, t_atom_long));
            break;
        case 'f':
            atom_setfloat(&a, va_arg(args, double));
            break;
        default:
            well_formed = false; // the arguments after an unknown letter cannot be read
            continue;
        }
        atoms.push_back(a);
    }
    va_end(args);
    if (!well_formed)
        return 1;
    return orvel_host::add_property(c, attr, property, type, flags, std::move(atoms), std::nullopt);
}

t_orvel_err qnw::orvel::class_attr_addattr_parse(t_class* c, const char* attr, const char* property, t_symbol* type,
                                                 long flags, const char* text) {
    const std::string raw = text ? text : "";
    return orvel_host::add_property(c, attr, property, type, flags, orvel_host::parse_text(raw), raw);
}

t_orvel_err qnw::orvel::class_attr_addattr_atoms(t_class* c, const char* attr, const char* property, t_symbol* type,
                                                 long flags, long argc, t_atom* argv) {
    if (argc < 0 || (argc > 0 && !argv))
        return 1;
    return orvel_host::add_property(c, attr, property, type, flags, std::vector<t_atom>(argv, argv + argc),
                                    std::nullopt);
}

// ---- Orvel functions: instances ------------------------------------------------------------------

long qnw::orvel::attr_args_offset(long argc, t_atom* argv) {
    if (argc <= 0 || !argv)
        return 0;
    long i = 0;
    while (i < argc && !orvel_host::names_an_attribute(argv[i]))
        ++i;
    return i;
}

void qnw::orvel::attr_args_process(void* x, long argc, t_atom* argv) {
    orvel_host::box_data* b = orvel_host::box_of(x);
    if (!b || argc <= 0 || !argv)
        return;
    long i = attr_args_offset(argc, argv);
    while (i < argc) {
        t_symbol* name = gensym(argv[i].a_w.w_sym->s_name + 1);
        long first = ++i;
        while (i < argc && !orvel_host::names_an_attribute(argv[i]))
            ++i;
        const orvel_host::attribute_object* a = orvel_host::find_attribute(b->cls, name);
        if (!a)
            orvel_host::box_error(*b, std::string("doesn't have attribute \"") + name->s_name + "\"");
        else if ((a->flags & attr_flag_readonly) != 0)
            orvel_host::box_error(*b, std::string("attribute \"") + name->s_name + "\" is read-only");
        else
            orvel_host::set_attribute_value(b->record, name, i - first, i > first ? argv + first : nullptr);
    }
}

t_orvel_err qnw::orvel::object_attr_setvalueof(void* x, t_symbol* name, long argc, t_atom* argv) {
    return orvel_host::set_attribute_value(static_cast<t_object*>(x), name, argc, argv);
}

t_orvel_err qnw::orvel::attr_dictionary_process(void* x, t_dictionary* d) {
    orvel_host::box_data* b = orvel_host::box_of(x);
    if (!b || !orvel_host::is_dictionary(d))
        return 1;
    // A copy: a setter may change the dictionary.
    auto entries = d->entries;
    for (auto& [key, atoms] : entries)
        if (orvel_host::find_attribute(b->cls, key)) // other keys are not attributes: skipped
            orvel_host::set_attribute_value(b->record, key, static_cast<long>(atoms.size()), atoms.data());
    return 0;
}
