#pragma once

// Inside the host: delivering messages into a box's inlets, with the inlet frame that
// proxy_getinlet reads.

#include "boxes.h"

#include "orvel_api.h"

namespace orvel_host {

// A message with atoms into inlet `inlet`, routed by selector (host/README.md).
void deliver_message(box_data& b, long inlet, qnw::orvel::t_symbol* selector, long argc, qnw::orvel::t_atom* argv);

// One integer into inlet `inlet`: the path of outlet_int.
void deliver_int(box_data& b, long inlet, qnw::orvel::t_atom_long value);

// Sets the attribute from the values, as object_attr_setvalueof does. Returns non-zero when the
// class has no such attribute or it is read-only.
qnw::orvel::t_orvel_err set_attribute_value(qnw::orvel::t_object* x, qnw::orvel::t_symbol* name, long argc,
                                            qnw::orvel::t_atom* argv);

// Forgets the outlet observer.
void reset_outlet_observer();

} // namespace orvel_host
