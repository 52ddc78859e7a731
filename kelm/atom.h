#pragma once

// One host value cell.
//
// `atom` adds constructors and conversions to the host's own cell and nothing else: no member,
// no virtual, so it has the host's size and layout on every target. A run of atoms is therefore
// a host atom array, and the framework hands the data of its lists to the host as is. Every
// conversion is the host's own, so an object sees numbers and names exactly as the host does.

#include "kelm/symbol.h"
#include "orvel_api.h"

#include <cstdint>
#include <type_traits>

namespace qnw::kelm {

class atom : public orvel::t_atom {
public:
    atom() noexcept : orvel::t_atom{} {}
    atom(const orvel::t_atom& cell) noexcept : orvel::t_atom{cell} {}

    // Field by field: the host fills a cell with two separate stores, and a copy that reads the
    // cell back as one wide load right after would stall the processor's store forwarding.
    atom(const atom& other) noexcept : orvel::t_atom{} { copy_from(other); }
    atom& operator=(const atom& other) noexcept {
        copy_from(other);
        return *this;
    }

    template <class Integer, std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    atom(Integer value) noexcept : orvel::t_atom{} {
        orvel::atom_setlong(this, static_cast<orvel::t_atom_long>(value));
    }

    atom(double value) noexcept : orvel::t_atom{} { orvel::atom_setfloat(this, value); }
    atom(symbol value) noexcept : orvel::t_atom{} { orvel::atom_setsym(this, value); }
    atom(const char* text) noexcept : atom(symbol{text}) {}
    atom(orvel::t_object* object) noexcept : orvel::t_atom{} { orvel::atom_setobj(this, object); }

    short type() const noexcept { return a_type; }

private:
    void copy_from(const orvel::t_atom& other) noexcept {
        a_type = other.a_type;
        a_w = other.a_w;
    }

public:
    explicit operator orvel::t_atom_long() const noexcept { return orvel::atom_getlong(this); }
    explicit operator orvel::t_atom_float() const noexcept { return orvel::atom_getfloat(this); }
    explicit operator symbol() const noexcept { return symbol{static_cast<const orvel::t_atom&>(*this)}; }
};

static_assert(sizeof(atom) == sizeof(orvel::t_atom), "an atom is the host's value cell");
static_assert(std::is_standard_layout_v<atom>);

// The host's integer conversion of an atom, cut to 32 bits as the object's own fields are.
inline std::int32_t to_int32(const atom& a) noexcept {
    return static_cast<std::int32_t>(orvel::atom_getlong(&a));
}

} // namespace qnw::kelm
