/*
 * Defines one constant symbol for each name, built from its literal during start-up. The variables
 * are inline, so every source file that includes them shares the same objects instead of interning
 * its own set. Their order here is the order in which they are constructed, so moving a line
 * changes the interning order. Nothing here calls or depends on another entry.
 */
#pragma once

// The names of the host's video-matrix library, interned when the plug-in loads, after the
// framework's own names. Only the attribute-offset pair is read, by the video-matrix attribute
// path; the rest are interned so the host's symbol table holds them from the start, as the
// library expects.
//
// Included once, at the end of symbols.h, which fixes the interning order.

#include "kelm/symbol.h"

namespace qnw::orvel {

// The prefix lets words that C++ reserves, such as char and long, serve as variable names. An
// identifier that begins with an underscore and a small letter is reserved in the global
// namespace, so these have to stay inside a namespace.
inline const kelm::symbol _glt_sym_char{"char"};
inline const kelm::symbol _glt_sym_long{"long"};
// The text counts, not the C++ type: a lookup for "float" or "double" would not meet these two
// symbols.
inline const kelm::symbol _glt_sym_float32{"float32"};
inline const kelm::symbol _glt_sym_float64{"float64"};
inline const kelm::symbol _glt_sym_list{"list"};
inline const kelm::symbol _glt_sym_atom{"atom"};
inline const kelm::symbol _glt_sym_type{"type"};
inline const kelm::symbol _glt_sym_dim{"dim"};
inline const kelm::symbol _glt_sym_planecount{"planecount"};
inline const kelm::symbol _glt_sym_val{"val"};
inline const kelm::symbol _glt_sym_plane{"plane"};
inline const kelm::symbol _glt_sym_cell{"cell"};
// The doubled glt comes from the text, which itself begins with "glt_"; the variable name is the
// common prefix followed by the whole text.
inline const kelm::symbol _glt_sym_glt_mop{"glt_mop"};
inline const kelm::symbol _glt_sym_getdata{"getdata"};
inline const kelm::symbol _glt_sym_data{"data"};
inline const kelm::symbol _glt_sym_getindex{"getindex"};
inline const kelm::symbol _glt_sym_getinfo{"getinfo"};
inline const kelm::symbol _glt_sym_setinfo{"setinfo"};
// A name of its own beside setinfo; the suffix is part of the text.
inline const kelm::symbol _glt_sym_setinfo_ex{"setinfo_ex"};
inline const kelm::symbol _glt_sym_lock{"lock"};
inline const kelm::symbol _glt_sym_matrix_calc{"matrix_calc"};
inline const kelm::symbol _glt_sym_glt_matrix{"glt_matrix"};
inline const kelm::symbol _glt_sym_frommatrix{"frommatrix"};
inline const kelm::symbol _glt_sym_outputmatrix{"outputmatrix"};
inline const kelm::symbol _glt_sym_ioname{"ioname"};
inline const kelm::symbol _glt_sym_matrixname{"matrixname"};
inline const kelm::symbol _glt_sym_outputmode{"outputmode"};
inline const kelm::symbol _glt_sym_matrix{"matrix"};
inline const kelm::symbol _glt_sym_getmatrix{"getmatrix"};
inline const kelm::symbol _glt_sym_inputcount{"inputcount"};
inline const kelm::symbol _glt_sym_outputcount{"outputcount"};
inline const kelm::symbol _glt_sym_getinput{"getinput"};
inline const kelm::symbol _glt_sym_getoutput{"getoutput"};
inline const kelm::symbol _glt_sym_getinputlist{"getinputlist"};
inline const kelm::symbol _glt_sym_getoutputlist{"getoutputlist"};
// The next names come in pairs that differ by a few letters. All have the same type, so the
// compiler will not notice when one is used in place of another, such as mindimcount for mindim.
inline const kelm::symbol _glt_sym_mindimcount{"mindimcount"};
inline const kelm::symbol _glt_sym_maxdimcount{"maxdimcount"};
inline const kelm::symbol _glt_sym_minplanecount{"minplanecount"};
inline const kelm::symbol _glt_sym_maxplanecount{"maxplanecount"};
inline const kelm::symbol _glt_sym_dimlink{"dimlink"};
inline const kelm::symbol _glt_sym_planelink{"planelink"};
inline const kelm::symbol _glt_sym_mindim{"mindim"};
inline const kelm::symbol _glt_sym_maxdim{"maxdim"};
inline const kelm::symbol _glt_sym_types{"types"};
inline const kelm::symbol _glt_sym_register{"register"};
inline const kelm::symbol _glt_sym_name{"name"};
inline const kelm::symbol _glt_sym_adapt{"adapt"};
inline const kelm::symbol _glt_sym_decorator{"decorator"};
inline const kelm::symbol _glt_sym_clear{"clear"};
// The one entry whose variable name does not repeat its text.
inline const kelm::symbol _glt_sym_nothing{""};
inline const kelm::symbol _glt_sym_new{"new"};
inline const kelm::symbol _glt_sym_free{"free"};
inline const kelm::symbol _glt_sym_classname{"classname"};
inline const kelm::symbol _glt_sym_getname{"getname"};
inline const kelm::symbol _glt_sym_getmethod{"getmethod"};
inline const kelm::symbol _glt_sym_get{"get"};
inline const kelm::symbol _glt_sym_set{"set"};
inline const kelm::symbol _glt_sym_setall{"setall"};
inline const kelm::symbol _glt_sym_rebuilding{"rebuilding"};
inline const kelm::symbol _glt_sym_modified{"modified"};
// Not the same symbol as glt_matrix above: symbols stand for whole texts, so the "class_" in front
// makes this a separate name.
inline const kelm::symbol _glt_sym_class_glt_matrix{"class_glt_matrix"};
inline const kelm::symbol _glt_sym_class_glt_attribute{"class_glt_attribute"};
inline const kelm::symbol _glt_sym_glt_attribute{"glt_attribute"};
// This and the next entry are the attribute-offset pair; only the ending "_array" tells them
// apart, so check which one a call needs.
inline const kelm::symbol _glt_sym_glt_attr_offset{"glt_attr_offset"};
inline const kelm::symbol _glt_sym_glt_attr_offset_array{"glt_attr_offset_array"};
inline const kelm::symbol _glt_sym_orvel_glt_classex{"orvel_glt_classex"};
inline const kelm::symbol _glt_sym_position{"position"};
inline const kelm::symbol _glt_sym_rotatexyz{"rotatexyz"};
inline const kelm::symbol _glt_sym_scale{"scale"};
inline const kelm::symbol _glt_sym_quat{"quat"};
inline const kelm::symbol _glt_sym_direction{"direction"};
inline const kelm::symbol _glt_sym_lookat{"lookat"};
inline const kelm::symbol _glt_sym_anim{"anim"};
inline const kelm::symbol _glt_sym_bounds{"bounds"};
// boundcalc and calcbounds are two different texts, so neither can stand in for the other.
inline const kelm::symbol _glt_sym_boundcalc{"boundcalc"};
inline const kelm::symbol _glt_sym_calcbounds{"calcbounds"};
inline const kelm::symbol _glt_sym_drawto{"drawto"};
// A name added after this one leaves the interning order of those above unchanged.
inline const kelm::symbol _glt_sym_glint{"glint"};

} // namespace qnw::orvel
