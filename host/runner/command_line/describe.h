#pragma once

// What a class registered with the host, as lines of text:
//
//   class NAME
//   method NAME KIND                     each method, sorted by name
//   attr NAME TYPE                       each attribute, in the order added,
//   attr-prop NAME PROPERTY VALUE...     followed by its editor properties in the order added
//
// A method's kind is what it is called with: `none` (no argument), `int` (one integer), `float`
// (one number), `symbol` (one symbol), `atoms` (its selector and any atoms, as a list or a
// message of its own), `host` (only the host calls it, with arguments of its own, such as the
// assistance texts), or `type N` for a type code the host does not know.
//
// Methods are sorted so that the listing does not depend on the order in which a class happens
// to add them; attributes and their properties keep the host's order, which is what an editor
// shows. Values print as atom_text.h prints them.

#include <ostream>
#include <string>

namespace orvel_runner {

// Loads the class (its plug-in, the first time) and lists it on `out`. Throws
// orvel_host::plugin_error when the class cannot be loaded.
void describe_class(const std::string& class_name, std::ostream& out);

} // namespace orvel_runner
