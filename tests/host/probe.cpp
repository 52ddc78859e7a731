/*
 * Provides box classes that log what the host sends them. make_class registers a class under a
 * name, and the host then calls probe_new, which looks that class up again by name and gives the
 * box its own heap state. The message routines pack their argument into atoms and pass it to
 * record_call, which appends to the box's log and then runs its hook. Tests read the log through
 * calls, install a hook through on_call and drive the outlets through send_out. The state's mutex
 * guards the log and the hook, while the outlets and the mode are reached without it.
 */
#include "probe.h"

#include <map>
#include <stdexcept>

namespace probe {

std::atomic<int> frees{0};

namespace {

void record_call(t_object* x, const char* method, t_symbol* selector, long argc, const t_atom* argv) {
    // The cast works because the t_object header is the first member of record, so both pointers
    // hold the same address.
    state& st = *reinterpret_cast<record*>(x)->st;
    call c{method, selector ? selector->s_name : "", proxy_getinlet(x), std::vector<t_atom>(argv, argv + argc),
           std::this_thread::get_id()};
    std::function<void(t_object*, const call&)> hook;
    {
        // The hook is copied under the lock but runs after its release. A hook may therefore call
        // calls or on_call, or cause another delivery to the same box, without blocking on this
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(st.mutex);
        st.calls.push_back(c);
        hook = st.on_call;
    }
    if (hook)
        hook(x, c);
}

void* probe_new(t_symbol* name, long argc, t_atom* argv) {
    const long leading = attr_args_offset(argc, argv);
    // Leading integers 3 and 1 give three inlets and one outlet; a lone 3 gives three inlets and
    // the default two outlets.
    const long inlets = leading > 0 ? static_cast<long>(atom_getlong(&argv[0])) : 2;
    const long outlets = leading > 1 ? static_cast<long>(atom_getlong(&argv[1])) : 2;
    auto* x = static_cast<record*>(object_alloc(orvel_host::find_class(name->s_name)));
    if (inlets < 1)
        return nullptr; // how a test asks for a failed creation: the record is left to the host
    x->st = new state;
    // Inlet 0 gets no proxy, so three inlets make proxies 2 and then 1.
    for (long i = inlets - 1; i >= 1; --i)
        proxy_new(x, i, nullptr);
    for (long k = 0; k < outlets; ++k) {
        const std::string type = "made" + std::to_string(k);
        // Each new outlet goes to the front, which keeps the vector in left-to-right order: with
        // three outlets it ends as made2, made1, untyped.
        x->st->outlets.insert(x->st->outlets.begin(), outlet_new(x, k == 0 ? nullptr : type.c_str()));
    }
    // Must follow the creation of the state, because mode_set logs and writes through x->st.
    attr_args_process(x, argc, argv);
    return x;
}

void probe_free(t_object* x) {
    delete reinterpret_cast<record*>(x)->st;
    ++frees;
}

void m_int_fn(t_object* x, t_atom_long v) {
    t_atom a{};
    atom_setlong(&a, v);
    record_call(x, "int", nullptr, 1, &a);
}
void m_float_fn(t_object* x, double v) {
    t_atom a{};
    atom_setfloat(&a, v);
    record_call(x, "float", nullptr, 1, &a);
}
void m_bang_fn(t_object* x) {
    record_call(x, "bang", nullptr, 0, nullptr);
}
void m_sym_fn(t_object* x, t_symbol* s) {
    t_atom a{};
    atom_setsym(&a, s);
    record_call(x, "sym", nullptr, 1, &a);
}
void m_list_fn(t_object* x, t_symbol* s, long argc, t_atom* argv) {
    record_call(x, "list", s, argc, argv);
}
void m_anything_fn(t_object* x, t_symbol* s, long argc, t_atom* argv) {
    record_call(x, "anything", s, argc, argv);
}
void m_assist_fn(t_object* x, void*, long, long, char*) {
    record_call(x, "assist", nullptr, 0, nullptr);
}

t_orvel_err mode_get(t_object* x, t_object*, long* argc, t_atom** argv) {
    *argc = 1;
    // A caller's own array is filled in place; only a null one is allocated here.
    if (!*argv)
        *argv = static_cast<t_atom*>(sysmem_newptr(sizeof(t_atom)));
    atom_setlong(*argv, reinterpret_cast<record*>(x)->st->mode);
    return 0;
}
t_orvel_err mode_set(t_object* x, t_object* attr, long argc, t_atom* argv) {
    // The log entry takes the attribute's own name as its method, so setting "mode" is recorded as
    // "mode". An empty argument list is recorded too but leaves the value alone.
    auto getname = reinterpret_cast<getname_routine>(object_getmethod(attr, gensym("getname")));
    record_call(x, getname ? getname(attr)->s_name : "?", nullptr, argc, argv);
    if (argc > 0)
        reinterpret_cast<record*>(x)->st->mode = atom_getlong(argv);
    return 0;
}

} // namespace

t_class* make_class(const std::string& name, unsigned methods) {
    static std::mutex mutex;
    // Held across lookup and registration, so two threads asking for one name cannot both create
    // it. For a name that already exists the methods mask is ignored.
    std::lock_guard<std::mutex> lock(mutex);
    if (t_class* c = orvel_host::find_class(name))
        return c;
    t_class* c = class_new(name.c_str(), reinterpret_cast<method>(&probe_new), reinterpret_cast<method>(&probe_free),
                           sizeof(record), nullptr, methodtype_gimme, 0);
    if (!c)
        throw std::runtime_error("class_new failed");
    auto add = [c](unsigned bit, unsigned mask, auto fn, const char* n, int type) {
        if (bit & mask)
            class_addmethod(c, reinterpret_cast<method>(fn), n, type, 0);
    };
    add(m_int, methods, &m_int_fn, "int", methodtype_long);
    add(m_float, methods, &m_float_fn, "float", methodtype_float);
    add(m_list, methods, &m_list_fn, "list", methodtype_gimme);
    add(m_bang, methods, &m_bang_fn, "bang", methodtype_none);
    add(m_sym, methods, &m_sym_fn, "sym", methodtype_sym);
    add(m_anything, methods, &m_anything_fn, "anything", methodtype_gimme);
    add(m_assist, methods, &m_assist_fn, "assist", methodtype_direct);
    if (methods & m_attributes) {
        class_addattr(c, attr_offset_new("mode", gensym("long"), 0, reinterpret_cast<method>(&mode_get),
                                         reinterpret_cast<method>(&mode_set), 0));
        class_addattr(c, attr_offset_new("locked", gensym("long"), attr_flag_readonly,
                                         reinterpret_cast<method>(&mode_get), reinterpret_cast<method>(&mode_set), 0));
        // Without routines the value is reached by byte offset from the box, so it has to live in
        // record itself and not behind the st pointer.
        class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(record, level))));
        class_time_addattr(c, "interval", "Interval", 0);
    }
    class_register(gensym("box"), c);
    return c;
}

state& of(t_object* box) {
    return *reinterpret_cast<record*>(box)->st;
}

std::vector<call> calls(t_object* box) {
    state& st = of(box);
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.calls;
}

void on_call(t_object* box, std::function<void(t_object* self, const call&)> hook) {
    state& st = of(box);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.on_call = std::move(hook);
}

void send_out(t_object* box, long position, t_atom_long value) {
    // A position outside the vector throws std::out_of_range; a negative one turns into a huge
    // index and throws as well.
    outlet_int(of(box).outlets.at(static_cast<std::size_t>(position)), value);
}

} // namespace probe
