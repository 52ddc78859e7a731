// Boxes: instance records, their inlets and outlets, connections, and making and freeing boxes.
//
// object_alloc gives a zero-filled record of the class's size (or one filled with a test pattern,
// fill_new_records) whose header the host fills: the class, and the box's bookkeeping (boxes.h),
// which every later call reaches through the record.
// Inlet 0 is the record itself; proxy_new adds inlet `index` as a proxy, a small host object.
// outlet_new puts each new outlet to the left of those made before. Proxies, outlets and their
// connections belong to the record and go with it.
//
// The live records are kept for the life cycle only: freeing, reset, and the question whether a
// pointer is a live box. They are a hash map into a list, oldest first, so that the question,
// adding a record and taking one out cost the same with a few boxes or a hundred thousand, and
// boxes() and reset() still see the order of creation. They are guarded by a lock that no
// delivery between boxes takes (a send from outside asks once whether its box is live, under
// it). Freeing a box removes its connections both ways, found from the box itself (boxes.h): it
// costs the box's own connections and the connection lists at their other ends, and never a
// look at the boxes it is not connected to.
//
// Making a box is what a host does when a box's text is typed: find the class in "box" (or load
// its plug-in), call its new routine with the name and the arguments. When the routine gives up
// (returns null, or throws), the records it allocated and did not free are given back without
// their free routine, which would run on an object that was never made.

#include "boxes.h"
#include "classes.h"
#include "dictionaries.h"
#include "lifecycle.h"
#include "symbols.h"

#include "orvel_host/console.h"
#include "orvel_host/host.h"
#include "orvel_host/patch.h"

#include "orvel_api.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

struct live_records {
    std::mutex mutex;
    std::list<t_object*> oldest_first;
    std::unordered_map<const void*, std::list<t_object*>::iterator> places; // into oldest_first
};

live_records& live() {
    static auto* l = new live_records;
    return *l;
}

bool is_live(const void* x) {
    live_records& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.places.count(x) != 0;
}

void add_live(t_object* record) {
    live_records& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.places.emplace(record, l.oldest_first.insert(l.oldest_first.end(), record));
}

void remove_live(const t_object* record) {
    live_records& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    const auto place = l.places.find(record);
    if (place == l.places.end())
        return;
    l.oldest_first.erase(place->second);
    l.places.erase(place);
}

// The records allocated on this thread while a new routine runs.
struct creation_scope {
    std::vector<t_object*> allocated;
    creation_scope* outer;
};
thread_local creation_scope* current_creation = nullptr;

// The byte new records are filled with past their header, or no_fill for zeros.
constexpr int no_fill = -1;
std::atomic<int> new_record_fill{no_fill};

void erase_one(std::vector<outlet_record*>& outlets, const outlet_record* o) {
    if (const auto found = std::find(outlets.begin(), outlets.end(), o); found != outlets.end())
        outlets.erase(found);
}

// Removes every connection out of the box and into it from the boxes at the other end.
void remove_connections(box_data& b) {
    for (const auto& o : b.outlets)
        for (const connection& c : o->connections)
            if (c.to != &b)
                erase_one(c.to->incoming, o.get());
    std::sort(b.incoming.begin(), b.incoming.end());
    b.incoming.erase(std::unique(b.incoming.begin(), b.incoming.end()), b.incoming.end());
    for (outlet_record* from : b.incoming) {
        if (from->owner == &b)
            continue; // goes with the box
        auto& cs = from->connections;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [&b](const connection& c) { return c.to == &b; }), cs.end());
    }
}

// Frees a live record: its free routine (when call_free), then its bookkeeping and memory.
t_orvel_err free_record(t_object* record, bool call_free) {
    if (!is_live(record))
        return 1;
    auto* b = static_cast<box_data*>(record->o_host);
    if (b->freeing)
        return 1; // object_free of a box from its own free routine
    b->freeing = true;
    if (call_free && b->cls->free_fn)
        reinterpret_cast<free_routine>(b->cls->free_fn)(record);
    remove_live(record);
    remove_connections(*b);
    for (proxy_object* p : b->proxies)
        delete p;
    delete b;
    std::free(record);
    return 0;
}

outlet_record& require_outlet(box_data& b, long outlet) {
    if (outlet < 0 || outlet >= static_cast<long>(b.outlets.size()))
        throw std::invalid_argument(std::string(box_class_name(b)) + " has no outlet " + std::to_string(outlet));
    return *b.outlets[static_cast<std::size_t>(outlet)];
}

} // namespace

box_data* box_of(const void* x) {
    const t_class* c = class_of(x);
    if (!c || c->kind != class_kind::instance)
        return nullptr;
    return static_cast<box_data*>(static_cast<const t_object*>(x)->o_host);
}

box_data& require_box(const void* x) {
    if (!x)
        throw std::invalid_argument("null box");
    if (!is_live(x))
        throw std::invalid_argument("not a live box");
    return *box_of(x);
}

const char* box_class_name(const box_data& b) {
    return b.cls->name->s_name;
}

void box_error(const box_data& b, const std::string& text) {
    object_error(b.record, (std::string(box_class_name(b)) + ": " + text).c_str());
}

void lifecycle::free_all_boxes() {
    for (;;) {
        t_object* newest = nullptr;
        {
            live_records& l = live();
            std::lock_guard<std::mutex> lock(l.mutex);
            if (l.oldest_first.empty())
                return;
            newest = l.oldest_first.back();
        }
        if (free_record(newest, true) != 0) // cannot happen; never loop on it
            remove_live(newest);
    }
}

// ---- Control API ---------------------------------------------------------------------------------

t_object* new_box(const std::string& class_name, std::vector<t_atom> args) {
    t_class* c = find_class(class_name, "box");
    if (!c) {
        try {
            c = load_plugin(class_name);
        } catch (const std::exception& e) {
            object_error(nullptr, (class_name + ": no such object (" + e.what() + ")").c_str());
            return nullptr;
        }
    }
    creation_scope scope{{}, current_creation};
    current_creation = &scope;
    void* made = nullptr;
    auto give_back = [&scope] {
        current_creation = scope.outer;
        for (t_object* r : scope.allocated)
            free_record(r, false); // those freed meanwhile are no longer live: skipped
    };
    try {
        if (c->new_type == methodtype_gimme)
            made = reinterpret_cast<new_routine>(c->new_fn)(c->name, static_cast<long>(args.size()), args.data());
        else
            made = reinterpret_cast<void* (*)()>(c->new_fn)();
    } catch (...) {
        give_back();
        throw;
    }
    if (!made) {
        give_back();
        return nullptr;
    }
    current_creation = scope.outer;
    if (!box_of(made) || !is_live(made))
        throw std::logic_error(class_name + ": the new routine returned a record the host did not allocate");
    return static_cast<t_object*>(made);
}

void free_box(t_object* box) {
    if (!box)
        return;
    require_box(box);
    object_free(box);
}

bool is_box(const void* x) {
    return x && is_live(x);
}

void fill_new_records(std::optional<std::uint8_t> pattern) {
    new_record_fill = pattern ? int{*pattern} : no_fill;
}

std::vector<t_object*> boxes() {
    live_records& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    return {l.oldest_first.begin(), l.oldest_first.end()};
}

void connect(t_object* from, long outlet, t_object* to, long inlet) {
    outlet_record& o = require_outlet(require_box(from), outlet);
    box_data& target = require_box(to);
    if (!inlet_exists(target, inlet))
        throw std::invalid_argument(std::string(box_class_name(target)) + " has no inlet " + std::to_string(inlet));
    o.connections.push_back(connection{&target, inlet});
    target.incoming.push_back(&o);
}

void disconnect(t_object* from, long outlet, t_object* to, long inlet) {
    outlet_record& o = require_outlet(require_box(from), outlet);
    box_data& target = require_box(to);
    auto& cs = o.connections;
    auto found =
        std::find_if(cs.begin(), cs.end(), [&](const connection& c) { return c.to == &target && c.inlet == inlet; });
    if (found == cs.end())
        throw std::invalid_argument("disconnect: no such connection");
    cs.erase(found);
    erase_one(target.incoming, &o);
}

long inlet_count(const t_object* box) {
    const box_data& b = require_box(box);
    long n = 1;
    for (const proxy_object* p : b.proxies)
        if (p)
            ++n;
    return n;
}

long outlet_count(const t_object* box) {
    return static_cast<long>(require_box(box).outlets.size());
}

std::optional<std::string> outlet_type(const t_object* box, long outlet) {
    const outlet_record& o = require_outlet(require_box(box), outlet);
    if (!o.typed)
        return std::nullopt;
    return o.type;
}

bool box_ready(const t_object* box) {
    return require_box(box).ready;
}

std::vector<registration> registrations(const t_object* box) {
    std::vector<registration> out;
    for (const box_registration& r : require_box(box).registrations)
        out.push_back(registration{r.registered, r.name_space ? r.name_space->s_name : ""});
    return out;
}

} // namespace orvel_host

// ---- Orvel functions -----------------------------------------------------------------------------

void* qnw::orvel::object_alloc(t_class* c) {
    if (!c || c->kind != orvel_host::class_kind::instance)
        return nullptr;
    auto* record = static_cast<t_object*>(std::calloc(1, static_cast<std::size_t>(c->size)));
    if (!record)
        return nullptr;
    if (const int fill = orvel_host::new_record_fill; fill != orvel_host::no_fill)
        std::memset(record + 1, fill, static_cast<std::size_t>(c->size) - sizeof(t_object));
    auto* b = new orvel_host::box_data{};
    b->record = record;
    b->cls = c;
    b->proxies.resize(1);
    record->o_class = c;
    record->o_host = b;
    orvel_host::add_live(record);
    if (orvel_host::current_creation)
        orvel_host::current_creation->allocated.push_back(record);
    return record;
}

t_orvel_err qnw::orvel::object_free(void* x) {
    t_class* c = orvel_host::class_of(x);
    if (!c)
        return 1;
    switch (c->kind) {
    case orvel_host::class_kind::instance:
        return orvel_host::free_record(static_cast<t_object*>(x), true);
    case orvel_host::class_kind::dictionary:
        return orvel_host::free_dictionary(static_cast<t_dictionary*>(x));
    case orvel_host::class_kind::proxy: {
        auto* p = static_cast<orvel_host::proxy_object*>(x);
        p->owner->proxies[static_cast<std::size_t>(p->index)] = nullptr;
        delete p;
        return 0;
    }
    case orvel_host::class_kind::attribute: {
        auto* a = static_cast<orvel_host::attribute_object*>(x);
        if (a->header.o_host)
            return 1; // added to a class: the class owns it
        delete a;
        return 0;
    }
    case orvel_host::class_kind::application:
        return 1;
    }
    return 1;
}

void* qnw::orvel::proxy_new(void* x, long index, long* stuffloc) {
    orvel_host::box_data* b = orvel_host::box_of(x);
    if (!b || index < 1)
        return nullptr;
    const auto i = static_cast<std::size_t>(index);
    if (b->proxies.size() <= i)
        b->proxies.resize(i + 1);
    if (b->proxies[i])
        return nullptr; // that inlet exists already
    auto* p = new orvel_host::proxy_object{};
    p->header.o_class = orvel_host::internal_class(orvel_host::class_kind::proxy);
    p->header.o_host = nullptr;
    p->owner = b;
    p->index = index;
    p->stuffloc = stuffloc;
    b->proxies[i] = p;
    return p;
}

void* qnw::orvel::outlet_new(void* x, const char* type) {
    orvel_host::box_data* b = orvel_host::box_of(x);
    if (!b)
        return nullptr;
    auto o = std::make_unique<orvel_host::outlet_record>();
    o->owner = b;
    o->typed = type != nullptr;
    o->type = type ? type : "";
    void* handle = o.get();
    b->outlets.insert(b->outlets.begin(), std::move(o)); // left of those made before
    for (std::size_t i = 0; i < b->outlets.size(); ++i)
        b->outlets[i]->position = static_cast<long>(i);
    return handle;
}

void* qnw::orvel::object_attach_byptr_register(void* x, void* registered, t_symbol* name_space) {
    if (orvel_host::box_data* b = orvel_host::box_of(x))
        b->registrations.push_back(orvel_host::box_registration{registered, name_space});
    return x;
}

void qnw::orvel::jbox_ready(void* x) {
    if (orvel_host::box_data* b = orvel_host::box_of(x))
        b->ready = true;
}
