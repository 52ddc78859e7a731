#pragma once

// Messages: named handlers an object class declares as members.
//
// Declaring the member is all it takes: the constructor translates the name into the host's
// name and method kind and enters the message into its owner's registry, where registration
// makes a host method of it and the dispatchers find it. A later message under the same name
// replaces an earlier one.
//
// A `threadsafe::yes` message runs its handler on whichever thread delivers it, with no lock:
// handlers guard their own state.

#include "kelm/atoms.h"
#include "kelm/message_type.h"
#include "kelm/object_base.h"

#include <functional>
#include <string>
#include <utility>

namespace qnw::kelm {

using function = std::function<atoms(const atoms&)>;

// The help text of a message, an attribute or an argument, as the reference page shows it.
struct description {
    std::string text;
    description(const char* value) : text{value} {}
    description(std::string value) : text{std::move(value)} {}
};

class message_base {
public:
    object_base* owner;
    kelm::function function;
    message_type type;
    symbol name;
    std::string description;

    message_base(object_base* owner, const std::string& name, const kelm::function& handler,
                 const kelm::description& description, message_type type);

    virtual atoms operator()(atoms args) = 0;
    virtual atoms operator()(atom a) = 0;

protected:
    ~message_base() = default;
};

template <threadsafe safety = threadsafe::yes>
class message final : public message_base {
    static_assert(safety == threadsafe::yes, "messages run on the thread that delivers them");

public:
    message(object_base* owner, const std::string& name, const kelm::description& description,
            const kelm::function& handler)
        : message_base{owner, name, handler, description, message_type::atom_list} {}

    // Throws the standard bad-function-call error when the handler is empty.
    atoms operator()(atoms args) override { return function(args); }
    atoms operator()(atom a) override { return function(atoms{a}); }
};

} // namespace qnw::kelm
