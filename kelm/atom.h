#pragma once

// One host value cell, and the list of them that every message and attribute trades in.
//
// `atom` adds constructors and conversions to the host's own cell and nothing else: no member,
// no virtual, so it has the host's size and layout on every target. A run of atoms is therefore
// a host atom array, and the framework hands `atoms::data()` to the host as is. Every
// conversion is the host's own, so an object sees numbers and names exactly as the host does.

#include "kelm/symbol.h"
#include "kelm/wrapper/orvel_api.h"

#include <type_traits>
#include <vector>

namespace qnw::kelm {

class atom : public orvel::t_atom {
public:
    atom() noexcept : orvel::t_atom{} {}
    atom(const orvel::t_atom& cell) noexcept : orvel::t_atom{cell} {}

    template <class Integer, std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    atom(Integer value) noexcept : orvel::t_atom{} {
        orvel::atom_setlong(this, static_cast<orvel::t_atom_long>(value));
    }

    atom(double value) noexcept : orvel::t_atom{} { orvel::atom_setfloat(this, value); }
    atom(symbol value) noexcept : orvel::t_atom{} { orvel::atom_setsym(this, value); }
    atom(const char* text) noexcept : atom(symbol{text}) {}
    atom(orvel::t_object* object) noexcept : orvel::t_atom{} { orvel::atom_setobj(this, object); }

    short type() const noexcept { return a_type; }

    explicit operator orvel::t_atom_long() const noexcept { return orvel::atom_getlong(this); }
    explicit operator orvel::t_atom_float() const noexcept { return orvel::atom_getfloat(this); }
    explicit operator symbol() const noexcept { return symbol{static_cast<const orvel::t_atom&>(*this)}; }
};

static_assert(sizeof(atom) == sizeof(orvel::t_atom), "an atom is the host's value cell");
static_assert(std::is_standard_layout_v<atom>);

using atoms = std::vector<atom>;

// The host's integer conversion of an atom, cut to 32 bits as the object's own fields are.
inline std::int32_t to_int32(const atom& a) noexcept {
    return static_cast<std::int32_t>(orvel::atom_getlong(&a));
}

} // namespace qnw::kelm
