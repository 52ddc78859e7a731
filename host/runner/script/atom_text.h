#pragma once

// Atoms as the runner prints them: text that the host's reader (orvel_host::parse_atoms) reads
// back into the same atoms. Integers in decimal; floats in the shortest form that gives the same
// value, with ".0" added when that form would read as an integer; symbols as their text, in
// double quotes (with \" and \\ inside) when the bare text would read as something else: a
// blank in it, a quote, a number, or no text at all. Object and empty atoms have no text form
// and print as <object> and <nothing>.

#include "orvel_host/types.h"

#include <string>
#include <vector>

namespace orvel_runner {

std::string atom_text(const orvel_host::t_atom& a);

// The atoms' texts, each after one blank: ready to follow a line's leading words.
std::string atoms_text(const std::vector<orvel_host::t_atom>& atoms);

} // namespace orvel_runner
