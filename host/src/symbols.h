#pragma once

// Inside the host: the symbols it looks up on its own paths, interned once so that no delivery
// has to take the symbol table's lock.

#include "orvel_api.h"

namespace orvel_host {

struct known_symbols {
    qnw::orvel::t_symbol* empty;
    qnw::orvel::t_symbol* int_;
    qnw::orvel::t_symbol* float_;
    qnw::orvel::t_symbol* list;
    qnw::orvel::t_symbol* anything;
    qnw::orvel::t_symbol* getname;
    qnw::orvel::t_symbol* box;
    qnw::orvel::t_symbol* time;
    qnw::orvel::t_symbol* long_;
    qnw::orvel::t_symbol* float32;
    qnw::orvel::t_symbol* float64;
    qnw::orvel::t_symbol* char_;
    qnw::orvel::t_symbol* symbol;
    qnw::orvel::t_symbol* atom;
    qnw::orvel::t_symbol* orvel;
};

// Interned on first use, then read without a lock.
const known_symbols& known();

} // namespace orvel_host
