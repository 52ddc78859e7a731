#pragma once

// A patch in the stand-in host: boxes made from registered classes, connections from outlets to
// inlets, messages sent into inlets from any of the host's threads, the values that leave the
// outlets, attribute reads, and what a box told the host about itself. Also the host-side
// helpers a patch needs: atoms from typed text, symbol bindings and named dictionaries.

#include "orvel_host/export.h"
#include "orvel_host/threads.h"
#include "orvel_host/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvel_host {

// ---- Atoms ---------------------------------------------------------------------------------------

// Atoms from a typed argument line, as a box's text is read: words split at white space; a
// double-quoted run is one symbol without its quotes (\" and \\ escape inside it); an integer
// word that fits the host integer is an integer atom; any other number word (decimal point or
// exponent, or an integer too wide) is a float atom; every other word is a symbol.
ORVEL_HOST_API std::vector<t_atom> parse_atoms(const std::string& text);

ORVEL_HOST_API t_atom make_int(t_atom_long value);
ORVEL_HOST_API t_atom make_float(double value);
ORVEL_HOST_API t_atom make_symbol(const std::string& text);
ORVEL_HOST_API t_atom make_object(void* object);

// ---- Boxes ---------------------------------------------------------------------------------------

// A new box of that class, made as a host makes one: the class is loaded first when no box
// class has that name (a load failure is a console error and gives null), then the class's new
// routine runs on the calling thread with the class name and the arguments. Null when the new
// routine returned null; records it allocated and did not keep are then given back.
ORVEL_HOST_API t_object* new_box(const std::string& class_name, std::vector<t_atom> args = {});

// object_free of the box: its free routine, then its record, inlets and outlets. Null is a no-op.
ORVEL_HOST_API void free_box(t_object* box);

// Whether x is a live instance record (object_alloc'ed, not freed yet).
ORVEL_HOST_API bool is_box(const void* x);

// The live instance records, oldest first.
ORVEL_HOST_API std::vector<t_object*> boxes();

// A test switch: while a pattern is set, object_alloc fills every new record past its header
// with that byte instead of zeros. The host promises a record of the class's size and nothing
// about its contents, so a class that reads its record before writing it shows up. Nothing
// (std::nullopt, and reset()) goes back to zeros.
ORVEL_HOST_API void fill_new_records(std::optional<std::uint8_t> pattern);

// ---- Connections and messages ----------------------------------------------------------------

// Connects outlet `outlet` (its current left-to-right position) of `from` to inlet `inlet` of
// `to`. Connections are made and removed from the main thread while nothing is delivered;
// changing them while other threads deliver is outside the contract. std::invalid_argument for
// a box, outlet or inlet that does not exist.
ORVEL_HOST_API void connect(t_object* from, long outlet, t_object* to, long inlet);
ORVEL_HOST_API void disconnect(t_object* from, long outlet, t_object* to, long inlet);

// Delivers the message `selector` with its atoms to inlet `inlet` of the box, as a patch cord
// would, on the thread `from` (see run_on in threads.h), and returns when the box's method has
// returned. The method is found by selector in the box's class and called with the native
// arguments of its type code; numbers, lists, attribute names and unknown selectors are routed
// as host/README.md describes (an unknown selector or a missing inlet is a console error of the
// box). std::invalid_argument when box is not a live box.
ORVEL_HOST_API void send(t_object* box, long inlet, const std::string& selector, std::vector<t_atom> args = {},
                         thread from = thread::main);
ORVEL_HOST_API void send_int(t_object* box, long inlet, t_atom_long value, thread from = thread::main);
ORVEL_HOST_API void send_float(t_object* box, long inlet, double value, thread from = thread::main);
ORVEL_HOST_API void send_list(t_object* box, long inlet, std::vector<t_atom> items, thread from = thread::main);

// ---- Delivery on a real-time path ------------------------------------------------------------

// An inlet found once, for a caller that delivers into it again and again on a path that must
// not allocate, lock or look anything up (an audio thread's). Delivering through it is what a
// patch cord into that inlet does: on the calling thread, at once, nothing allocated. The box
// must stay alive while the handle is used.
struct inlet_handle {
    void* box;
    long inlet;
};

// std::invalid_argument when box is not a live box or has no such inlet.
ORVEL_HOST_API inlet_handle inlet_of(t_object* box, long inlet);

// An integer into the inlet, as outlet_int delivers it.
ORVEL_HOST_API void deliver(inlet_handle to, t_atom_long value);

// A float into the inlet, routed as send() routes a "float" message. (Not an overload of the
// integer form: an int argument would fit both.)
ORVEL_HOST_API void deliver_float(inlet_handle to, double value);

// A message into the inlet, routed as send() routes it: a selector alone (clear), a list, or a
// selector with arguments. The selector is interned beforehand (qnw::orvel::gensym) and the
// atoms are the caller's (argc of them at argv, which the box's method reads while it runs),
// so that nothing is looked up or allocated here. std::invalid_argument for a negative count,
// or a count without atoms.
ORVEL_HOST_API void deliver(inlet_handle to, t_symbol* selector, long argc = 0, t_atom* argv = nullptr);

// ---- What leaves the outlets -------------------------------------------------------------------

struct sent_value {
    t_object* box;
    long outlet; // the outlet's left-to-right position when the value left
    t_atom_long value;
};

// Called for every outlet_int of every box, on the sending thread, before the value reaches
// the connected inlets. Set it from the main thread while nothing is delivered; nullptr removes
// it. Each call may come from any thread, so the observer must be safe for that.
ORVEL_HOST_API void observe_outlets(std::function<void(const sent_value&)> observer);

// Records every value that leaves an outlet while it lives, in order, from any thread.
class outlet_recorder {
public:
    outlet_recorder() {
        observe_outlets([this](const sent_value& v) {
            std::lock_guard<std::mutex> lock(mutex_);
            values_.push_back(v);
        });
    }
    ~outlet_recorder() { observe_outlets(nullptr); }
    outlet_recorder(const outlet_recorder&) = delete;
    outlet_recorder& operator=(const outlet_recorder&) = delete;

    std::vector<sent_value> values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<sent_value> values_;
};

// ---- Attributes ----------------------------------------------------------------------------------

// The value of the box's attribute, read as the host's inspector reads it: the class
// attribute's getter routine called with a count of 0 and no buffer (the routine allocates
// with sysmem_newptr; the host frees it); without a getter, the value the host keeps.
// std::invalid_argument when the box's class has no such attribute.
ORVEL_HOST_API std::vector<t_atom> get_attribute(t_object* box, const std::string& name);

// Sets the attribute as object_attr_setvalueof does, on the calling thread; returns its result.
ORVEL_HOST_API long set_attribute(t_object* box, const std::string& name, std::vector<t_atom> values);

// ---- What a box told the host --------------------------------------------------------------------

struct registration {
    void* registered;
    std::string name_space;
};

ORVEL_HOST_API long inlet_count(const t_object* box); // inlet 0 and every live proxy
ORVEL_HOST_API long outlet_count(const t_object* box);
// The type text of the outlet at that left-to-right position; nothing for an untyped outlet.
// std::invalid_argument when there is no such outlet.
ORVEL_HOST_API std::optional<std::string> outlet_type(const t_object* box, long outlet);
ORVEL_HOST_API bool box_ready(const t_object* box); // jbox_ready was called
ORVEL_HOST_API std::vector<registration> registrations(const t_object* box);

// ---- Symbols and dictionaries --------------------------------------------------------------------

// Binds the object to the symbol (its s_thing); null unbinds. reset() undoes every binding made
// here.
ORVEL_HOST_API void bind(const std::string& name, void* object);

// A new dictionary registered under that name (replacing, and freeing, one registered before),
// for dictobj_findregistered_retain. Named dictionaries are freed by reset().
ORVEL_HOST_API t_dictionary* register_dictionary(const std::string& name);
// Sets one entry of any host dictionary (from dictionary_new or register_dictionary); a key set
// again keeps its place.
ORVEL_HOST_API void dictionary_set(t_dictionary* d, const std::string& key, std::vector<t_atom> values);
ORVEL_HOST_API std::vector<std::pair<std::string, std::vector<t_atom>>> dictionary_entries(const t_dictionary* d);
// The number of retains not yet released (dictobj_findregistered_retain / dictobj_release).
ORVEL_HOST_API long retain_count(const t_dictionary* d);
// The dictionaries made and not freed yet, named ones included.
ORVEL_HOST_API std::size_t live_dictionaries();

} // namespace orvel_host
