#pragma once

// Inlets and outlets as members of an object class.
//
// A port is declared as a plain data member; its constructor appends it to its owner's list,
// so declaration order is inlet and outlet order. The host counterparts are made later, by
// instance creation: a proxy for every inlet but the leftmost, and one host outlet each.

#include "kelm/object_base.h"

#include <string>

namespace qnw::kelm {

class port {
public:
    object_base* owner;
    std::string description;
    std::string type; // empty: untyped
    void* instance = nullptr;

protected:
    port(object_base* owner, std::string description, std::string type)
        : owner{owner}, description{std::move(description)}, type{std::move(type)} {}
};

// The one inlet kind: the enumeration leaves room for others.
enum class inlet_placeholder : int { none = 0 };

class inlet_base : public port {
public:
    using port::port;
};

template <inlet_placeholder placeholder = inlet_placeholder::none>
class inlet : public inlet_base {
public:
    inlet(object_base* owner, std::string description, std::string type = "")
        : inlet_base{owner, std::move(description), std::move(type)} {
        owner->inlets.push_back(this);
    }
};

} // namespace qnw::kelm
