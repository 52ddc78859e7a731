// Atoms: filling and reading value cells, and reading typed text into atoms.
//
// The conversions are the host's own rules, which the plug-in relies on (host/README.md states
// them): a float read as an integer is truncated toward zero, NaN gives 0 and values beyond the
// host integer's range saturate at its ends, so no read is undefined behaviour; a symbol or an
// object reads as 0 (or 0.0); anything but a symbol reads as the empty symbol. A null atom
// pointer reads as 0 or the empty symbol, and the set functions report it as an error.
//
// Text is read the way a box's typed text is: white space separates words, a double-quoted run
// is one symbol, a number word is an integer or a float atom. Numbers are read with
// std::from_chars, so the reading does not depend on the locale.

#include "atoms.h"
#include "symbols.h"

#include "orvel_host/patch.h"

#include "host_rules.h"
#include "orvel_api.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// [+-]? digits
bool integer_word(const std::string& w) {
    std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    if (i == w.size())
        return false;
    for (; i < w.size(); ++i)
        if (!is_digit(w[i]))
            return false;
    return true;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
bool float_word(const std::string& w) {
    std::size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    for (; i < w.size() && is_digit(w[i]); ++i)
        ++digits;
    if (i < w.size() && w[i] == '.') {
        for (++i; i < w.size() && is_digit(w[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        for (; i < w.size() && is_digit(w[i]); ++i)
            ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    return i == w.size();
}

t_atom word_atom(const std::string& w) {
    t_atom a{};
    // std::from_chars takes no leading '+'.
    const char* first = w.data() + (w[0] == '+' ? 1 : 0);
    const char* last = w.data() + w.size();
    if (integer_word(w)) {
        t_atom_long v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && end == last) {
            atom_setlong(&a, v);
            return a;
        }
        // too wide for the host integer: a float, below
    }
    if (float_word(w)) {
        double v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (end == last && (ec == std::errc() || ec == std::errc::result_out_of_range)) {
            if (ec == std::errc::result_out_of_range) // overflow to infinity, underflow to 0
                v = std::strtod(w.c_str(), nullptr);
            atom_setfloat(&a, v);
            return a;
        }
    }
    atom_setsym(&a, gensym(w.c_str()));
    return a;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::vector<t_atom> parse_text(const std::string& text) {
    std::vector<t_atom> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (is_space(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            std::string word;
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\'))
                    ++i;
                word += text[i];
            }
            if (i < n)
                ++i; // the closing quote; an unclosed run ends with the text
            t_atom a{};
            atom_setsym(&a, gensym(word.c_str()));
            out.push_back(a);
            continue;
        }
        std::size_t start = i;
        while (i < n && !is_space(text[i]) && text[i] != '"')
            ++i;
        out.push_back(word_atom(text.substr(start, i - start)));
    }
    return out;
}

// ---- Control API ---------------------------------------------------------------------------------

std::vector<t_atom> parse_atoms(const std::string& text) {
    return parse_text(text);
}

t_atom make_int(t_atom_long value) {
    t_atom a{};
    atom_setlong(&a, value);
    return a;
}

t_atom make_float(double value) {
    t_atom a{};
    atom_setfloat(&a, value);
    return a;
}

t_atom make_symbol(const std::string& text) {
    t_atom a{};
    atom_setsym(&a, gensym(text.c_str()));
    return a;
}

t_atom make_object(void* object) {
    t_atom a{};
    atom_setobj(&a, object);
    return a;
}

} // namespace orvel_host

// ---- Orvel functions -----------------------------------------------------------------------------

t_orvel_err qnw::orvel::atom_setlong(t_atom* a, t_atom_long value) {
    return host_rules::set_long(a, value);
}

t_orvel_err qnw::orvel::atom_setfloat(t_atom* a, double value) {
    return host_rules::set_float(a, value);
}

t_orvel_err qnw::orvel::atom_setsym(t_atom* a, t_symbol* value) {
    return host_rules::set_symbol(a, value, orvel_host::known().empty);
}

t_orvel_err qnw::orvel::atom_setobj(t_atom* a, void* value) {
    return host_rules::set_object(a, value);
}

t_atom_long qnw::orvel::atom_getlong(const t_atom* a) {
    return host_rules::long_of(a);
}

t_atom_float qnw::orvel::atom_getfloat(const t_atom* a) {
    return host_rules::float_of(a);
}

t_symbol* qnw::orvel::atom_getsym(const t_atom* a) {
    return host_rules::symbol_of(a, orvel_host::known().empty);
}
