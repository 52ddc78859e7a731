#pragma once

// Inside the host: reading typed text into atoms, shared by class_attr_addattr_parse and the
// control API's parse_atoms.

#include "orvel_api.h"

#include <string>
#include <vector>

namespace orvel_host {

std::vector<qnw::orvel::t_atom> parse_text(const std::string& text);

inline bool is_number(const qnw::orvel::t_atom& a) {
    return a.a_type == qnw::orvel::atomtype_long || a.a_type == qnw::orvel::atomtype_float;
}

} // namespace orvel_host
