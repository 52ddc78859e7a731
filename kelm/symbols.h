#pragma once

// The names the framework interns once, when the plug-in file is loaded: the host's two class
// namespaces, the framework's well-known names and the video-matrix library's names, in that
// order. They are read from any thread afterwards; nothing writes them again.
//
// Each is an inline variable, one copy per plug-in file; the variables of one header are
// initialised in the order they are defined, which fixes the interning order.

#include "kelm/symbol.h"

namespace qnw::orvel {

inline const kelm::symbol CLASS_BOX{"box"};
inline const kelm::symbol CLASS_NOBOX{"nobox"};

} // namespace qnw::orvel

namespace qnw::kelm {

inline const symbol k_sym_box{"box"};
inline const symbol k_sym__empty{""};
inline const symbol k_sym__pound_d{"#D"};
inline const symbol k_sym_float32{"float32"};
inline const symbol k_sym_float64{"float64"};
inline const symbol k_sym_getmatrix{"getmatrix"};
inline const symbol k_sym_long{"long"};
inline const symbol k_sym_modified{"modified"};
inline const symbol k_sym_symbol{"symbol"};
inline const symbol k_sym_list{"list"};
inline const symbol k_sym_bang{"bang"};
inline const symbol k_sym_getname{"getname"};
inline const symbol k_sym_orvel{"orvel"};
inline const symbol k_sym_size{"size"};
inline const symbol k_sym_time{"time"};
inline const symbol k_sym_globalsymbol_binding{"globalsymbol_binding"};
inline const symbol k_sym_binding{"binding"};
inline const symbol k_sym_globalsymbol_unbinding{"globalsymbol_unbinding"};
inline const symbol k_sym_unbinding{"unbinding"};
inline const symbol k_sym_buffer_modified{"buffer_modified"};

} // namespace qnw::kelm

#include "kelm/glint_symbols.h"
