#pragma once

// The host class registered for an object class: null until registration has run, then set
// once, before any instance exists, and only read afterwards.

#include "orvel_api.h"

namespace qnw::kelm {

template <class T>
inline orvel::t_class* this_class = nullptr;

} // namespace qnw::kelm
