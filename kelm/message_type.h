#pragma once

// The kind of host method a message becomes, and whether a message or an attribute may run off
// the main thread.

#include "orvel_api.h"

namespace qnw::kelm {

// The values are the host's method argument codes.
enum class message_type : int {
    int_value = orvel::methodtype_long,
    float_value = orvel::methodtype_float,
    atom_list = orvel::methodtype_gimme,
    // Called by the host itself with native arguments; not reachable from a patch.
    direct_call = orvel::methodtype_direct,
};

enum class threadsafe : int { no = 0, yes = 1 };

} // namespace qnw::kelm
