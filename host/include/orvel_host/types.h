#pragma once

// The Orvel types as the control API names them: the same types as the plug-in's, from
// orvel_api.h, brought into namespace orvel_host; and the control API's own small types.

#include "orvel_api.h"

namespace orvel_host {

using qnw::orvel::method;
using qnw::orvel::t_atom;
using qnw::orvel::t_atom_float;
using qnw::orvel::t_atom_long;
using qnw::orvel::t_class;
using qnw::orvel::t_dictionary;
using qnw::orvel::t_object;
using qnw::orvel::t_symbol;

// The path functions that can be made to fail on demand.
enum class path_fault {
    locatefile_extended,
    path_frompathname,
    path_createfolder,
    path_getmoddate,
    path_getfilemoddate,
    path_toabsolutesystempath,
};

} // namespace orvel_host
