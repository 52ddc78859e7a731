#pragma once

// Inside the host: a dictionary is a host object holding ordered entries (key -> atoms), freed
// with object_free, optionally registered under a name with a retain count.

#include "orvel_api.h"

#include <utility>
#include <vector>

struct qnw::orvel::t_dictionary {
    t_object header;
    std::vector<std::pair<t_symbol*, std::vector<t_atom>>> entries;
    long retains;
    t_symbol* registered_name; // null when not registered
};

namespace orvel_host {

// Whether d is a live dictionary (a pointer check only: nothing is read through d).
bool is_dictionary(const void* d);

// object_free of a dictionary.
qnw::orvel::t_orvel_err free_dictionary(qnw::orvel::t_dictionary* d);

} // namespace orvel_host
