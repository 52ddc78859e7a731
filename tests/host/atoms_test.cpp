// The atom functions and the host's conversions, which the plug-in relies on.

#include "host_session.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace qnw::orvel;
using limits = std::numeric_limits<t_atom_long>;

// The double goes through atom_setfloat, so where the cell holds a float the value is already
// narrowed before a test reads it back.
t_atom float_atom(double v) {
    t_atom a{};
    atom_setfloat(&a, v);
    return a;
}

// One atom is reused for the four setters, so each must overwrite the type as well as the value
// left by the one before.
TEST(AtomFunctions, SetFunctionsFillTypeAndValue) {
    t_atom a{};
    EXPECT_EQ(atom_setlong(&a, -7), 0);
    EXPECT_EQ(a.a_type, atomtype_long);
    EXPECT_EQ(a.a_w.w_long, -7);
    EXPECT_EQ(atom_setfloat(&a, 2.5), 0);
    EXPECT_EQ(a.a_type, atomtype_float);
    EXPECT_EQ(a.a_w.w_float, 2.5);
    EXPECT_EQ(atom_setsym(&a, gensym("x")), 0);
    EXPECT_EQ(a.a_type, atomtype_sym);
    // Symbols compare by pointer: gensym gives the same address for the same text.
    EXPECT_EQ(a.a_w.w_sym, gensym("x"));
    int object = 0;
    EXPECT_EQ(atom_setobj(&a, &object), 0);
    EXPECT_EQ(a.a_type, atomtype_obj);
    EXPECT_EQ(static_cast<void*>(a.a_w.w_obj), &object);
}

// A setter can report the null atom through its result. A getter has no such channel, so it
// answers with zero or the empty symbol.
TEST(AtomFunctions, NullAtomIsAnErrorOrNothing) {
    EXPECT_NE(atom_setlong(nullptr, 1), 0);
    EXPECT_NE(atom_setfloat(nullptr, 1), 0);
    EXPECT_NE(atom_setsym(nullptr, gensym("x")), 0);
    EXPECT_NE(atom_setobj(nullptr, nullptr), 0);
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), gensym(""));
}

TEST(AtomFunctions, GetlongOfAFloatTruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    // The host integer's range ends at 2^63, or at 2^31 where it is 32 bits wide (and the
    // float in a cell is a float, not a double).
    constexpr bool wide = limits::digits == 63;
    // Built as a power of two because limits::max() is 2^63 - 1 on a wide host, which a double
    // cannot hold: it would round up to 2^63.
    const double top = std::ldexp(1.0, limits::digits);
    // The step down is taken in the cell's own float type. Below 2^63 doubles lie 1024 apart,
    // which gives 9223372036854774784; below 2^31 floats lie 128 apart, which gives 2147483520.
    const double below_top = std::nextafter(static_cast<t_atom_float>(top), t_atom_float{0});
    const struct {
        double in;
        t_atom_long out;
    } table[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.7, 2},
        {2.0, 2},
        {0.999, 0},
        {-0.999, 0},
        {-2.7, -2},
        {60.7, 60},
        {std::nan(""), 0},
        {inf, limits::max()},
        {-inf, limits::min()},
        {1e300, limits::max()},
        {-1e300, limits::min()},
        {top, limits::max()},                                 // one past the top
        {-top, limits::min()},                                // the bottom itself
        {below_top, wide ? 9223372036854774784 : 2147483520}, // the largest float below the top
        {-4294967296.5, wide ? -4294967296 : limits::min()},  // beyond 32 bits
    };
    for (const auto& row : table) {
        const t_atom a = float_atom(row.in);
        EXPECT_EQ(atom_getlong(&a), row.out) << row.in;
    }
}

TEST(AtomFunctions, GetlongAndGetfloatOfOtherTypes) {
    t_atom a{};
    atom_setlong(&a, -1);
    EXPECT_EQ(atom_getlong(&a), -1);
    EXPECT_EQ(atom_getfloat(&a), -1.0);
    // The largest integer must come back exactly, which a detour through a double would spoil by
    // rounding it up.
    atom_setlong(&a, limits::max());
    EXPECT_EQ(atom_getlong(&a), limits::max());
    // A symbol that looks like a number is still not read as one.
    atom_setsym(&a, gensym("12"));
    EXPECT_EQ(atom_getlong(&a), 0);
    EXPECT_EQ(atom_getfloat(&a), 0.0);
    // An object atom counts as zero, so its address does not leak out as a number.
    atom_setobj(&a, &a);
    EXPECT_EQ(atom_getlong(&a), 0);
    EXPECT_EQ(atom_getfloat(&a), 0.0);
    t_atom nothing{};
    EXPECT_EQ(atom_getlong(&nothing), 0);
    EXPECT_EQ(atom_getsym(&nothing), gensym(""));
}

TEST(AtomFunctions, GetsymOfAnythingButASymbolIsTheEmptySymbol) {
    t_atom a{};
    atom_setsym(&a, gensym("note"));
    EXPECT_EQ(atom_getsym(&a), gensym("note"));
    // The atom held a symbol just before, so getsym has to go by the type and not by what was last
    // stored.
    atom_setlong(&a, 5);
    EXPECT_EQ(atom_getsym(&a), gensym(""));
    atom_setfloat(&a, 5.5);
    EXPECT_EQ(atom_getsym(&a), gensym(""));
    atom_setobj(&a, &a);
    EXPECT_EQ(atom_getsym(&a), gensym(""));
}

// Writes atoms as text that keeps their types apart: the integer 2 gives "l:2" and the float 2
// gives "f:2.000000", since std::to_string prints six decimals.
std::string show(const std::vector<t_atom>& atoms) {
    std::string out;
    for (const t_atom& a : atoms) {
        // Every atom adds at least one character, even an empty symbol ("s:"), so an empty string
        // here means that no atom has been written yet.
        if (!out.empty())
            out += ' ';
        switch (a.a_type) {
        case atomtype_long:
            out += "l:" + std::to_string(a.a_w.w_long);
            break;
        case atomtype_float:
            out += "f:" + std::to_string(a.a_w.w_float);
            break;
        case atomtype_sym:
            out += std::string("s:") + a.a_w.w_sym->s_name;
            break;
        default:
            out += "?";
        }
    }
    return out;
}

// A point or an exponent after digits makes a float ("2.", "1e3"), and so does an integer too
// large for the host. Words that are not wholly a number stay symbols, such as "1a" and "e5".
// Quotes keep spaces together and a backslash keeps a quote; an unclosed quote runs to the end of
// the text.
TEST(AtomFunctions, ParseReadsWordsAsABoxText) {
    constexpr bool wide = limits::digits == 63; // else the host integer and float are 32 bits
    const struct {
        const char* text;
        const char* atoms;
    } table[] = {
        {"", ""},
        {"  60\t100 ", "l:60 l:100"},
        {"-3 +4 1.5 -.5 2. 1e3 2E-1", "l:-3 l:4 f:1.500000 f:-0.500000 f:2.000000 f:1000.000000 f:0.200000"},
        {"36893488147419103232", "f:36893488147419103232.000000"}, // 2^65, too large for an integer
        {"2147483648", wide ? "l:2147483648" : "f:2147483648.000000"},
        {"@priority 1", "s:@priority l:1"},
        {"\"Last Note\" \"Low Note\" ", "s:Last Note s:Low Note"},
        {"\"say \\\"hi\\\"\"", "s:say \"hi\""},
        {"1a - . e5 inf nan 0x10", "s:1a s:- s:. s:e5 s:inf s:nan s:0x10"},
        {"\"\"", "s:"},
        {"\"open", "s:open"},
    };
    for (const auto& row : table)
        EXPECT_EQ(show(orvel_host::parse_atoms(row.text)), row.atoms) << row.text;
}

} // namespace
