/*
 * Turns atoms into text that keeps their type apparent: atom_text picks a form by the atom's type,
 * and atoms_text strings those forms together. Floats and symbols take extra care so that neither
 * is mistaken for another kind of atom. Objects and unknown types become fixed placeholders that
 * carry no value.
 */
#include "script/atom_text.h"

#include "orvel_host/patch.h"

#include <charconv>
#include <string>

namespace orvel_runner {
namespace {

std::string float_text(orvel_host::t_atom_float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The shortest form of 3.0 is "3", which looks like an integer, so it becomes "3.0"; "0.5",
    // "1e+20" and "inf" stay as they are.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

bool reads_back_as(const std::string& text, const orvel_host::t_symbol* s) {
    const std::vector<orvel_host::t_atom> read = orvel_host::parse_atoms(text);
    // Compares symbols by address, not by name; text that parses into several atoms or another
    // type also fails, and symbol_text then quotes it.
    return read.size() == 1 && read[0].a_type == qnw::orvel::atomtype_sym && read[0].a_w.w_sym == s;
}

std::string symbol_text(const orvel_host::t_symbol* s) {
    std::string text = s ? s->s_name : "";
    if (reads_back_as(text, s))
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string atom_text(const orvel_host::t_atom& a) {
    switch (a.a_type) {
    case qnw::orvel::atomtype_long:
        return std::to_string(a.a_w.w_long);
    case qnw::orvel::atomtype_float:
        return float_text(a.a_w.w_float);
    case qnw::orvel::atomtype_sym:
        return symbol_text(a.a_w.w_sym);
    case qnw::orvel::atomtype_obj:
        return "<object>";
    default:
        return "<nothing>";
    }
}

// Each atom brings its own leading space, so an empty list gives an empty string.
std::string atoms_text(const std::vector<orvel_host::t_atom>& atoms) {
    std::string text;
    for (const orvel_host::t_atom& a : atoms)
        text += ' ' + atom_text(a);
    return text;
}

} // namespace orvel_runner
