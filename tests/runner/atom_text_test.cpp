// Printed atoms read back through the host's reader as the atoms they came from.

#include "script/atom_text.h"

#include "orvel_host/patch.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using orvel_host::make_float;
using orvel_host::make_int;
using orvel_host::make_symbol;
using orvel_host::t_atom;
using orvel_runner::atom_text;

// The types are compared first, so the integer 60 and the float 60.0 differ, and the type then
// tells which member of the union may be read. Symbols are compared by address, which relies on
// one symbol object for each name. -0.0 equals 0.0 here, so its sign is checked by the printed
// text alone.
bool same_atom(const t_atom& a, const t_atom& b) {
    if (a.a_type != b.a_type)
        return false;
    switch (a.a_type) {
    case qnw::orvel::atomtype_long:
        return a.a_w.w_long == b.a_w.w_long;
    case qnw::orvel::atomtype_float:
        return a.a_w.w_float == b.a_w.w_float;
    default:
        return a.a_w.w_sym == b.a_w.w_sym;
    }
}

TEST(AtomText, PrintsTheShortestTextThatReadsBack) {
    const struct {
        t_atom atom;
        std::string text;
    } cases[] = {
        {make_int(60), "60"},
        {make_int(-1), "-1"},
        {make_int(std::numeric_limits<orvel_host::t_atom_long>::min()),
         std::to_string(std::numeric_limits<orvel_host::t_atom_long>::min())},
        {make_float(60.7), "60.7"},
        {make_float(0.1), "0.1"},
        {make_float(1e3), "1000.0"}, // not 1000, which reads as an integer
        {make_float(-0.0), "-0.0"},
        {make_float(1e30), "1e+30"}, // within a 32-bit float too
        {make_symbol("enumindex"), "enumindex"},
        {make_symbol("Last Note"), "\"Last Note\""},
        {make_symbol(""), "\"\""},
        {make_symbol("60"), "\"60\""},
        {make_symbol("1e3"), "\"1e3\""},
        {make_symbol("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\""},
        {make_symbol("back\\slash"), "back\\slash"},
    };
    // Each case is checked in both directions. The count of atoms matters as much as the value:
    // Last Note without its quotes would read back as two symbols, and 60 without them as an
    // integer.
    for (const auto& c : cases) {
        const std::string text = atom_text(c.atom);
        EXPECT_EQ(text, c.text);
        const std::vector<t_atom> read = orvel_host::parse_atoms(text);
        ASSERT_EQ(read.size(), 1u) << text;
        EXPECT_TRUE(same_atom(read[0], c.atom)) << text;
    }
}

TEST(AtomText, ListsFollowLeadingWordsWithOneBlankEach) {
    // The blank stands before each atom and not between them, so the result can be appended to a
    // word as it is, and an empty list adds nothing.
    EXPECT_EQ(orvel_runner::atoms_text({}), "");
    EXPECT_EQ(orvel_runner::atoms_text({make_symbol("Low Note"), make_int(1), make_float(0.5)}), " \"Low Note\" 1 0.5");
}

} // namespace
