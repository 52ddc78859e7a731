#pragma once

// The kind of host method a message becomes, and whether a message or an attribute may run off
// the main thread.

namespace qnw::kelm {

// The values are the host's method argument codes.
enum class message_type : int {
    int_value = 1,
    float_value = 2,
    atom_list = 8,
    direct_call = 9, // called by the host itself with native arguments; not reachable from a patch
};

enum class threadsafe : int { no = 0, yes = 1 };

} // namespace qnw::kelm
