#pragma once

// Inside the host: the bookkeeping of one box (one instance record). The record's header points
// to it (o_host), so a delivery reaches a box's inlets, outlets and connections straight from
// the record, with no global table and no lock. The global set of live records is only for
// their life cycle (creation, freeing, reset) and introspection.
//
// A connection is kept twice: in the outlet it leaves, in the order a delivery follows, and as
// that outlet in the box it enters, so freeing a box finds every connection into it without
// looking at any other box.

#include "orvel_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvel_host {

struct box_data;

// An inlet proxy: a host object, so object_free can take it too.
struct proxy_object {
    qnw::orvel::t_object header;
    box_data* owner;
    long index;
    long* stuffloc;
};

struct connection {
    box_data* to;
    long inlet;
};

struct outlet_record {
    box_data* owner;
    long position; // left to right, kept current as outlets are added to the left
    bool typed;
    std::string type;
    std::vector<connection> connections;
};

struct box_registration {
    void* registered;
    qnw::orvel::t_symbol* name_space;
};

struct stored_value {
    qnw::orvel::t_symbol* name;
    std::vector<qnw::orvel::t_atom> atoms;
};

struct box_data {
    qnw::orvel::t_object* record;
    qnw::orvel::t_class* cls;
    std::vector<proxy_object*> proxies;                  // by inlet index; [0] stays null
    std::vector<std::unique_ptr<outlet_record>> outlets; // left to right
    bool ready = false;
    bool freeing = false;
    std::vector<box_registration> registrations;
    std::vector<stored_value> values;     // attributes the host keeps itself (no routine, no offset)
    std::vector<outlet_record*> incoming; // the outlet of each connection into this box
};

// The bookkeeping of a live instance record, or null for anything else (null included).
box_data* box_of(const void* x);

// Like box_of, but a std::invalid_argument names what was wrong.
box_data& require_box(const void* x);

inline bool inlet_exists(const box_data& b, long inlet) {
    if (inlet == 0)
        return true;
    return inlet > 0 && inlet < static_cast<long>(b.proxies.size()) && b.proxies[static_cast<std::size_t>(inlet)];
}

// The box's class name, for console lines.
const char* box_class_name(const box_data& b);

// Posts "<class>: <text>" as a console error of the box.
void box_error(const box_data& b, const std::string& text);

} // namespace orvel_host
