// Boxes: instance records, their inlets, outlets and attributes, and how Pd makes and deletes
// them.
//
// Pd makes a box by calling the class's new routine with the creation arguments as atoms. The
// record object_alloc gives the routine is zero-filled, and its Pd box is made with it. The
// inlets and outlets the routine asks for are Pd's only once it returns (open_ports): the host
// puts each new outlet left of those made before, while Pd adds every one at the right, so the
// order is known only then. A box that has attributes gets one outlet more, at the right,
// where `get` answers. When the routine gives up (returns null, or throws), the records it
// allocated and did not free are given back without their free routine, which would run on an
// object that was never made.
//
// Attributes: set through one function for every way a value arrives (a message named after
// the attribute, "@name values" in the creation arguments, object_attr_setvalueof); a
// read-only attribute refuses them all. The set runs on the calling thread: deferring is the
// object's affair. An attribute without routines (a time attribute) has its values kept here.
//
// Dictionaries are host objects that hold nothing: a Pd patch carries none, and no object here
// is found by name.

#include "kelm/pd/host_side.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

struct qnw::orvel::t_dictionary {
    t_object header;
};

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

// The records allocated on this thread while a new routine runs.
struct creation {
    t_class* made_class;
    std::vector<t_object*> allocated;
    creation* outer;
};
thread_local creation* current_creation = nullptr;

bool names_an_attribute(const t_atom& a) {
    return a.a_type == atomtype_sym && a.a_w.w_sym && a.a_w.w_sym->s_name[0] == '@';
}

kept_value* kept(box_data& b, t_symbol* name) {
    for (kept_value& v : b.values)
        if (v.name == name)
            return &v;
    return nullptr;
}

void post_failed_creation(const t_class* c, const char* what) {
    const std::string line = std::string(c->name->s_name) + ": " + what;
    post_error(nullptr, line.c_str());
}

} // namespace

box_data* box_of(const void* x) {
    return is_kind(x, record_kind::instance) ? static_cast<box_data*>(static_cast<const t_object*>(x)->o_host)
                                             : nullptr;
}

const t_class* class_being_made() {
    return current_creation ? current_creation->made_class : nullptr;
}

void free_record(t_object* record, bool call_free, bool pd_frees_the_box) {
    box_data* b = box_of(record);
    if (!b || b->freeing)
        return; // not a box, or freed from its own free routine
    b->freeing = true;
    if (call_free && b->cls->free_fn)
        reinterpret_cast<free_routine>(b->cls->free_fn)(record);
    for (proxy_object* p : b->proxies) {
        if (p && p->made)
            free_inlet(p->made);
        delete p;
    }
    if (!pd_frees_the_box)
        free_box(b->made);
    for (creation* c = current_creation; c; c = c->outer)
        c->allocated.erase(std::remove(c->allocated.begin(), c->allocated.end(), record), c->allocated.end());
    delete b;
    std::free(record);
}

void open_ports(box_data& b) {
    for (proxy_object* p : b.proxies)
        if (p)
            p->made = add_inlet(b.made, p->index);
    for (const auto& o : b.outlets)
        o->made = add_outlet(b.made);
    if (!b.cls->attributes.empty())
        b.attribute_outlet = add_outlet(b.made);
}

box* create_box(void* host_class, std::size_t count, const value* arguments) {
    auto* c = static_cast<t_class*>(host_class);
    std::vector<t_atom> atoms;
    atoms.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        atoms.push_back(atom_of(arguments[i]));

    creation scope{c, {}, current_creation};
    current_creation = &scope;
    void* made = nullptr;
    try {
        if (c->new_type == methodtype_gimme)
            made = reinterpret_cast<new_routine>(c->new_fn)(c->name, static_cast<long>(atoms.size()), atoms.data());
        else
            made = reinterpret_cast<void* (*)()>(c->new_fn)();
    } catch (const std::exception& error) {
        post_failed_creation(c, error.what());
    } catch (...) {
        post_failed_creation(c, "unknown error");
    }
    current_creation = scope.outer;
    box_data* b = box_of(made);
    for (t_object* left : scope.allocated)
        if (left != made)
            free_record(left, false, false);
    if (!b)
        return nullptr;
    open_ports(*b);
    return b->made;
}

void destroy_box(void* host_box) {
    free_record(static_cast<box_data*>(host_box)->record, true, true);
}

t_orvel_err set_attribute_value(t_object* record, t_symbol* name, long count, t_atom* values) {
    box_data* b = box_of(record);
    if (!b || !name || count < 0 || (count > 0 && !values))
        return 1;
    attribute_object* a = find_attribute(b->cls, name);
    if (!a || (a->flags & attr_flag_readonly) != 0)
        return 1;
    if (a->setter)
        return a->setter(record, &a->header, count, values);
    std::vector<t_atom> atoms(values, values + count);
    if (kept_value* v = kept(*b, name))
        v->atoms = std::move(atoms);
    else
        b->values.push_back(kept_value{name, std::move(atoms)});
    return 0;
}

std::vector<t_atom> attribute_value(box_data& b, const attribute_object& a) {
    if (a.getter) {
        long count = 0;
        t_atom* values = nullptr;
        a.getter(b.record, const_cast<t_object*>(&a.header), &count, &values);
        std::vector<t_atom> out;
        if (values && count > 0)
            out.assign(values, values + count);
        sysmem_freeptr(values);
        return out;
    }
    if (const kept_value* v = kept(b, a.name))
        return v->atoms;
    return {};
}

} // namespace qnw::kelm::pd

using qnw::kelm::pd::box_data;
using qnw::kelm::pd::proxy_object;
using qnw::kelm::pd::record_kind;

void* qnw::orvel::object_alloc(t_class* c) {
    if (!c || c->kind != record_kind::instance || !c->made)
        return nullptr;
    auto* record = static_cast<t_object*>(std::calloc(1, static_cast<std::size_t>(c->size)));
    if (!record)
        return nullptr;
    auto* b = new box_data{};
    b->record = record;
    b->cls = c;
    b->made = qnw::kelm::pd::make_box(c->made, b);
    b->proxies.resize(1);
    record->o_class = c;
    record->o_host = b;
    if (qnw::kelm::pd::current_creation)
        qnw::kelm::pd::current_creation->allocated.push_back(record);
    return record;
}

t_orvel_err qnw::orvel::object_free(void* x) {
    const auto* record = static_cast<t_object*>(x);
    if (!record || !record->o_class)
        return 1;
    switch (record->o_class->kind) {
    case record_kind::instance:
        qnw::kelm::pd::free_record(static_cast<t_object*>(x), true, false);
        return 0;
    case record_kind::dictionary:
        delete static_cast<t_dictionary*>(x);
        return 0;
    case record_kind::proxy: {
        auto* p = static_cast<proxy_object*>(x);
        p->owner->proxies[static_cast<std::size_t>(p->index)] = nullptr;
        if (p->made)
            qnw::kelm::pd::free_inlet(p->made);
        delete p;
        return 0;
    }
    case record_kind::attribute: {
        auto* a = static_cast<qnw::kelm::pd::attribute_object*>(x);
        if (a->header.o_host)
            return 1; // added to a class: the class owns it
        delete a;
        return 0;
    }
    case record_kind::application:
        return 1;
    }
    return 1;
}

void* qnw::orvel::proxy_new(void* x, long index, long* stuffloc) {
    box_data* b = qnw::kelm::pd::box_of(x);
    if (!b || index < 1)
        return nullptr;
    const auto i = static_cast<std::size_t>(index);
    if (b->proxies.size() <= i)
        b->proxies.resize(i + 1);
    if (b->proxies[i])
        return nullptr; // that inlet exists already
    auto* p = new proxy_object{};
    p->header.o_class = qnw::kelm::pd::internal_class(record_kind::proxy);
    p->header.o_host = nullptr;
    p->owner = b;
    p->index = index;
    p->stuffloc = stuffloc;
    b->proxies[i] = p;
    return p;
}

void* qnw::orvel::outlet_new(void* x, const char* /*type*/) {
    box_data* b = qnw::kelm::pd::box_of(x);
    if (!b)
        return nullptr;
    auto o = std::make_unique<qnw::kelm::pd::outlet_record>();
    o->owner = b;
    void* handle = o.get();
    b->outlets.insert(b->outlets.begin(), std::move(o)); // left of those made before
    return handle;
}

void* qnw::orvel::outlet_int(void* outlet, t_atom_long value) {
    const auto* o = static_cast<qnw::kelm::pd::outlet_record*>(outlet);
    if (o && o->made)
        qnw::kelm::pd::send_number(o->made, static_cast<double>(value));
    return nullptr;
}

long qnw::orvel::attr_args_offset(long argc, t_atom* argv) {
    if (argc <= 0 || !argv)
        return 0;
    long i = 0;
    while (i < argc && !qnw::kelm::pd::names_an_attribute(argv[i]))
        ++i;
    return i;
}

void qnw::orvel::attr_args_process(void* x, long argc, t_atom* argv) {
    box_data* b = qnw::kelm::pd::box_of(x);
    if (!b || argc <= 0 || !argv)
        return;
    long i = attr_args_offset(argc, argv);
    while (i < argc) {
        t_symbol* name = gensym(argv[i].a_w.w_sym->s_name + 1);
        const long first = ++i;
        while (i < argc && !qnw::kelm::pd::names_an_attribute(argv[i]))
            ++i;
        const qnw::kelm::pd::attribute_object* a = qnw::kelm::pd::find_attribute(b->cls, name);
        if (!a)
            qnw::kelm::pd::box_error(*b, std::string("doesn't have attribute \"") + name->s_name + "\"");
        else if ((a->flags & attr_flag_readonly) != 0)
            qnw::kelm::pd::box_error(*b, std::string("attribute \"") + name->s_name + "\" is read-only");
        else
            qnw::kelm::pd::set_attribute_value(b->record, name, i - first, i > first ? argv + first : nullptr);
    }
}

t_orvel_err qnw::orvel::object_attr_setvalueof(void* x, t_symbol* name, long argc, t_atom* argv) {
    return qnw::kelm::pd::set_attribute_value(static_cast<t_object*>(x), name, argc, argv);
}

void* qnw::orvel::object_attach_byptr_register(void* x, void* /*registered*/, t_symbol* /*name_space*/) {
    return x;
}

void qnw::orvel::jbox_ready(void* /*x*/) {}

t_dictionary* qnw::orvel::dictionary_new(void) {
    auto* d = new t_dictionary{};
    d->header.o_class = qnw::kelm::pd::internal_class(record_kind::dictionary);
    d->header.o_host = nullptr;
    return d;
}

t_dictionary* qnw::orvel::object_dictionaryarg(long argc, t_atom* argv) {
    for (long i = 0; argv && i < argc; ++i)
        if (argv[i].a_type == atomtype_obj && qnw::kelm::pd::is_kind(argv[i].a_w.w_obj, record_kind::dictionary))
            return reinterpret_cast<t_dictionary*>(argv[i].a_w.w_obj);
    return nullptr;
}

t_orvel_err qnw::orvel::attr_dictionary_process(void* x, t_dictionary* d) {
    return qnw::kelm::pd::box_of(x) && qnw::kelm::pd::is_kind(d, record_kind::dictionary) ? 0 : 1;
}

t_dictionary* qnw::orvel::dictobj_findregistered_retain(t_symbol* /*name*/) {
    return nullptr;
}

t_orvel_err qnw::orvel::dictobj_release(t_dictionary* /*d*/) {
    return 1;
}
