#pragma once

// The host side of the Pd adapter: the records behind the host interface, as its host_*.cpp
// files share them.
//
// Every host object starts with the header kelm knows (orvel::t_object), whose class tells
// what it is: a box (an instance record, its class one that a plug-in made) or one of the
// adapter's own kinds (attribute objects, dictionaries, inlet proxies, the application bound
// to "orvel"). A box's record points to its bookkeeping, which points to the Pd box the bridge
// made for it; the Pd box points back. Classes are filled while the external loads, on Pd's
// thread, before any box exists, and only read afterwards.
//
// The meaning of each host function follows the stand-in host. Where Pd has ways of its own,
// the file that meets them says how: numbers are floats and attributes are read back with `get`
// (host_delivery.cpp), outlets are added left to right (host_boxes.cpp), a line names its class
// (host_console.cpp), the main thread is Pd's (host_qelems.cpp).

#include "host_rules.h"
#include "kelm/pd/pd_bridge.h"
#include "orvel_api.h"

#include <memory>
#include <string>
#include <vector>

namespace qnw::kelm::pd {

enum class record_kind { instance, attribute, dictionary, proxy, application };

using orvel::host_rules::method_entry;
using orvel::host_rules::method_slot;

// An attribute object: a host object whose class answers "getname".
struct attribute_object {
    orvel::t_object header; // o_host: the class it belongs to, once added
    orvel::t_symbol* name;
    orvel::t_symbol* type;
    long flags;
    orvel::attr_get_routine getter;
    orvel::attr_set_routine setter;
};

struct box_data;

struct outlet_record {
    box_data* owner;
    outlet* made = nullptr; // the Pd outlet, once the box is in its patch
};

// An inlet right of a box's first: a host object, so object_free takes it too.
struct proxy_object {
    orvel::t_object header;
    box_data* owner;
    long index;
    long* stuffloc;
    inlet* made = nullptr;
};

// The values of an attribute that has no routines, kept per box.
struct kept_value {
    orvel::t_symbol* name;
    std::vector<orvel::t_atom> atoms;
};

struct box_data {
    orvel::t_object* record;
    orvel::t_class* cls;
    box* made;                                           // the Pd box
    std::vector<proxy_object*> proxies;                  // by inlet index; [0] stays null
    std::vector<std::unique_ptr<outlet_record>> outlets; // left to right
    outlet* attribute_outlet = nullptr;                  // rightmost: what `get` answers
    std::vector<kept_value> values;
    bool freeing = false;
};

// The names the host side looks for, interned once.
struct known_symbols {
    orvel::t_symbol* empty;
    orvel::t_symbol* int_;
    orvel::t_symbol* float_;
    orvel::t_symbol* list;
    orvel::t_symbol* anything;
    orvel::t_symbol* get;
    orvel::t_symbol* getname;
    orvel::t_symbol* box;
    orvel::t_symbol* time;
};
const known_symbols& known();

// The adapter's class of a kind of its own objects (not record_kind::instance).
orvel::t_class* internal_class(record_kind kind);
// What a host object is; null is nothing.
bool is_kind(const void* x, record_kind kind);
// The bookkeeping of a box's record, or null for any other pointer.
box_data* box_of(const void* x);

// The class's routine of that name (an empty slot when it has none), and its attribute.
method_slot find_method(const orvel::t_class* c, orvel::t_symbol* name);
attribute_object* find_attribute(const orvel::t_class* c, orvel::t_symbol* name);

// Sets an attribute of the box through its routine, or keeps the values; 1 when the box has
// no such attribute, or a read-only one.
orvel::t_orvel_err set_attribute_value(orvel::t_object* record, orvel::t_symbol* name, long count,
                                       orvel::t_atom* values);
// The attribute's values now.
std::vector<orvel::t_atom> attribute_value(box_data& b, const attribute_object& a);

// The routines through which Pd makes, frees and plays the boxes of every class.
const receiver& box_routines();

// Pd makes a box of the class: its new routine runs with the arguments as atoms; the box it
// made, its ports open, or null.
box* create_box(void* host_class, std::size_t count, const value* arguments);
// Pd deletes the box.
void destroy_box(void* host_box);

// A box that failed to be made, or that Pd deleted: its free routine runs when `call_free`,
// and its Pd box is given back unless Pd frees it itself.
void free_record(orvel::t_object* record, bool call_free, bool pd_frees_the_box);

// Opens the box's inlets and outlets in Pd, left to right, once its new routine has made them.
void open_ports(box_data& b);

// The class whose new routine runs on this thread, if any.
const orvel::t_class* class_being_made();

// Posts "<class>: <text>" as an error of the box.
void box_error(const box_data& b, const std::string& text);

// A Pd value as the host's atom: a number as an integer when it is whole and fits, as a float
// otherwise; a name as the symbol of its text; anything else as nothing.
orvel::t_atom atom_of(const value& v);
// The host's atom as a Pd value: a number of either kind, or a name; nothing else is sent.
bool value_of(const orvel::t_atom& a, value& out);

} // namespace qnw::kelm::pd

// The class record itself (declared opaque in orvel_api.h).
struct qnw::orvel::t_class {
    kelm::pd::record_kind kind;
    t_symbol* name;
    method new_fn;
    long new_type; // 8: (name, count, atoms); 0: no arguments
    method free_fn;
    long size;
    host_rules::method_table methods;
    std::vector<kelm::pd::attribute_object*> attributes; // owned, in the order added
    kelm::pd::pd_class* made = nullptr;                  // once registered in "box"
};
