// The bridge in Pd: the host side's classes, boxes, inlets, outlets, console lines and clocks
// made with Pd's own API (pd_bridge.h).
//
// A box is a Pd object whose header is Pd's, followed by the host side's pointer and its
// routines; every message Pd sends the box (a number, a list, a bang, a symbol, any other
// selector) goes to those routines with the inlet it came in by. Inlets right of the first are
// small Pd objects of one class of this file's, each knowing its box and its index, the way a
// host's inlet proxies do. Pd finds a box's class by the name it was created under; the
// classes are kept in a list for that, made while Pd loads the external and only read after.

#include "kelm/pd/pd_bridge.h"

#include "m_pd.h"

#include <cstring>
#include <vector>

struct qnw::kelm::pd::box {
    t_object object; // first: Pd's header
    void* host;      // null once the host side has let the box go
    const receiver* routines;
};

struct qnw::kelm::pd::inlet {
    t_pd header;
    box* owner;
    long index;
};

struct qnw::kelm::pd::pd_class {
    t_class* made;
    t_symbol* name;
    void* host_class;
    receiver routines;
};

struct qnw::kelm::pd::clock {
    t_clock* made;
    void (*fn)(void*);
    void* context;
};

namespace qnw::kelm::pd {
namespace {

thread_local int calls_from_pd = 0;

// Marks the thread as Pd's while Pd calls in.
class call_from_pd {
public:
    call_from_pd() noexcept { ++calls_from_pd; }
    ~call_from_pd() { --calls_from_pd; }
    call_from_pd(const call_from_pd&) = delete;
    call_from_pd& operator=(const call_from_pd&) = delete;
};

// Holds Pd's lock for a call made from a thread that is not Pd's.
class lock_unless_on_pd_thread {
public:
    lock_unless_on_pd_thread() noexcept : locked_{!on_pd_thread()} {
        if (locked_)
            sys_lock();
    }
    ~lock_unless_on_pd_thread() {
        if (locked_)
            sys_unlock();
    }
    lock_unless_on_pd_thread(const lock_unless_on_pd_thread&) = delete;
    lock_unless_on_pd_thread& operator=(const lock_unless_on_pd_thread&) = delete;

private:
    bool locked_;
};

template <class Routine>
t_method as_pd_method(Routine routine) noexcept {
    return reinterpret_cast<t_method>(routine);
}

std::vector<pd_class*>& classes() {
    static auto* made = new std::vector<pd_class*>; // classes live as long as Pd
    return *made;
}

t_class* inlet_class = nullptr;

value value_of(const t_atom& a) noexcept {
    value v;
    if (a.a_type == A_FLOAT) {
        v.type = value::kind::number;
        v.number = a.a_w.w_float;
    } else if (a.a_type == A_SYMBOL) {
        v.type = value::kind::name;
        v.name = a.a_w.w_symbol->s_name;
    }
    return v;
}

// Calls deliver(count, values) with the atoms as values; a short message needs no heap.
template <class Deliver>
void as_values(int count, const t_atom* atoms, Deliver&& deliver) {
    constexpr int held_inline = 8;
    value inline_values[held_inline];
    std::vector<value> more;
    value* values = inline_values;
    if (count > held_inline) {
        more.resize(static_cast<std::size_t>(count));
        values = more.data();
    }
    for (int i = 0; i < count; ++i)
        values[i] = value_of(atoms[i]);
    deliver(static_cast<std::size_t>(count > 0 ? count : 0), values);
}

// Every message a box or an inlet receives, handed to the box's routines with its inlet.
void deliver_number(box* b, long inlet, t_floatarg number) {
    if (!b->host)
        return;
    const call_from_pd call;
    b->routines->number(b->host, inlet, number);
}

void deliver_message(box* b, long inlet, const t_symbol* selector, int count, const t_atom* atoms) {
    if (!b->host)
        return;
    const call_from_pd call;
    as_values(count, atoms, [&](std::size_t n, const value* values) {
        b->routines->message(b->host, inlet, selector->s_name, n, values);
    });
}

void box_number(box* b, t_floatarg number) {
    deliver_number(b, 0, number);
}
void box_bang(box* b) {
    deliver_message(b, 0, &s_bang, 0, nullptr);
}
void box_symbol(box* b, t_symbol* s) {
    t_atom a;
    SETSYMBOL(&a, s);
    deliver_message(b, 0, &s_symbol, 1, &a);
}
void box_message(box* b, t_symbol* selector, int count, t_atom* atoms) {
    deliver_message(b, 0, selector, count, atoms);
}

void inlet_number(inlet* i, t_floatarg number) {
    deliver_number(i->owner, i->index, number);
}
void inlet_bang(inlet* i) {
    deliver_message(i->owner, i->index, &s_bang, 0, nullptr);
}
void inlet_symbol(inlet* i, t_symbol* s) {
    t_atom a;
    SETSYMBOL(&a, s);
    deliver_message(i->owner, i->index, &s_symbol, 1, &a);
}
void inlet_message(inlet* i, t_symbol* selector, int count, t_atom* atoms) {
    deliver_message(i->owner, i->index, selector, count, atoms);
}

// Whether a box typed `typed` is one of class `c`: its name, or a path that ends in it
// ([zor/zor.solokey] for the folder copied among the externals).
bool names(const pd_class& c, const t_symbol* typed) {
    if (typed == c.name)
        return true;
    const char* last_slash = std::strrchr(typed->s_name, '/');
    return last_slash && std::strcmp(last_slash + 1, c.name->s_name) == 0;
}

void* box_made(t_symbol* name, int count, t_atom* atoms) {
    for (pd_class* c : classes()) {
        if (!names(*c, name))
            continue;
        const call_from_pd call;
        box* made = nullptr;
        as_values(count, atoms,
                  [&](std::size_t n, const value* values) { made = c->routines.create(c->host_class, n, values); });
        return made;
    }
    return nullptr;
}

void box_freed(box* b) {
    if (!b->host)
        return;
    const call_from_pd call;
    b->routines->destroy(b->host);
    b->host = nullptr;
}

void clock_ran(clock* c) {
    const call_from_pd call;
    c->fn(c->context);
}

template <class Target>
void add_message_routines(t_class* c, void (*number)(Target*, t_floatarg), void (*bang)(Target*),
                          void (*symbol)(Target*, t_symbol*), void (*message)(Target*, t_symbol*, int, t_atom*)) {
    class_addfloat(c, as_pd_method(number));
    class_addbang(c, as_pd_method(bang));
    class_addsymbol(c, as_pd_method(symbol));
    class_addlist(c, as_pd_method(message));
    class_addanything(c, as_pd_method(message));
}

} // namespace

void load_external(void (*entry)(void* host)) {
    const call_from_pd call;
    if (!inlet_class) {
        inlet_class = class_new(gensym("kelm-inlet"), nullptr, nullptr, sizeof(inlet), CLASS_PD, A_NULL);
        add_message_routines<inlet>(inlet_class, &inlet_number, &inlet_bang, &inlet_symbol, &inlet_message);
    }
    try {
        entry(nullptr);
    } catch (...) {
        pd_error(nullptr, "%s", "an external failed to load");
    }
}

pd_class* make_class(const char* name, void* host_class, const receiver& routines) {
    auto* c = new pd_class{nullptr, gensym(name), host_class, routines};
    c->made = class_new(c->name, reinterpret_cast<t_newmethod>(as_pd_method(&box_made)), as_pd_method(&box_freed),
                        sizeof(box), CLASS_DEFAULT, A_GIMME, A_NULL);
    add_message_routines<box>(c->made, &box_number, &box_bang, &box_symbol, &box_message);
    classes().push_back(c);
    return c;
}

box* make_box(pd_class* c, void* host_box) {
    auto* b = reinterpret_cast<box*>(pd_new(c->made));
    b->host = host_box;
    b->routines = &c->routines;
    return b;
}

void free_box(box* b) {
    b->host = nullptr;
    pd_free(&b->object.ob_pd);
}

inlet* add_inlet(box* b, long index) {
    auto* i = reinterpret_cast<inlet*>(pd_new(inlet_class));
    i->owner = b;
    i->index = index;
    inlet_new(&b->object, &i->header, nullptr, nullptr);
    return i;
}

void free_inlet(inlet* i) {
    pd_free(&i->header);
}

outlet* add_outlet(box* b) {
    return reinterpret_cast<outlet*>(outlet_new(&b->object, nullptr));
}

void send_number(outlet* o, double number) {
    const lock_unless_on_pd_thread lock;
    outlet_float(reinterpret_cast<t_outlet*>(o), static_cast<t_float>(number));
}

void send_message(outlet* o, const char* selector, std::size_t count, const value* values) {
    std::vector<t_atom> atoms(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i].type == value::kind::number)
            SETFLOAT(&atoms[i], static_cast<t_float>(values[i].number));
        else
            SETSYMBOL(&atoms[i], gensym(values[i].name ? values[i].name : ""));
    }
    const lock_unless_on_pd_thread lock;
    outlet_anything(reinterpret_cast<t_outlet*>(o), gensym(selector), static_cast<int>(count), atoms.data());
}

void post_line(const char* text) {
    const lock_unless_on_pd_thread lock;
    post("%s", text);
}

void post_error(const box* b, const char* text) {
    const lock_unless_on_pd_thread lock;
    pd_error(b, "%s", text);
}

clock* make_clock(void (*fn)(void* context), void* context) {
    auto* c = new clock{nullptr, fn, context};
    const lock_unless_on_pd_thread lock;
    c->made = clock_new(c, as_pd_method(&clock_ran));
    return c;
}

void set_clock(clock* c) {
    const lock_unless_on_pd_thread lock;
    clock_delay(c->made, 0);
}

void free_clock(clock* c) {
    {
        const lock_unless_on_pd_thread lock;
        clock_free(c->made);
    }
    delete c;
}

bool on_pd_thread() {
    return calls_from_pd > 0;
}

} // namespace qnw::kelm::pd
