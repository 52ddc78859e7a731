/*
 * Checks that the kelm wrappers stay interchangeable with the host's own symbols and atoms. A
 * symbol stands for the host's interned record, so equality and bound objects are tested against
 * that record, and an atom is compared with the host's cell down to its bytes. The style table is
 * checked for the names it holds and for what a lookup of an unnamed style does. That table is
 * shared by the tests, so a lookup in one can be seen by another.
 */
#include "kelm/atoms.h"
#include "kelm/style.h"
#include "kelm/symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace qnw::kelm {
namespace {

// The default symbol, the empty text and the host's empty symbol are all the same, so code may
// test for "no name" with any of them.
TEST(Symbol, EqualTextsShareOneRecord) {
    EXPECT_EQ(symbol{}, k_sym__empty);
    EXPECT_EQ(symbol{}, orvel::_glt_sym_nothing);
    EXPECT_EQ(symbol{}, symbol{""});
    EXPECT_EQ(symbol{"long"}, k_sym_long);
    EXPECT_EQ(k_sym_long, orvel::_glt_sym_long);
    EXPECT_EQ(k_sym_box, orvel::CLASS_BOX);
    EXPECT_EQ(static_cast<orvel::t_symbol*>(symbol{std::string{"getname"}}),
              static_cast<orvel::t_symbol*>(orvel::_glt_sym_getname));
    EXPECT_NE(symbol{"Long"}, k_sym_long) << "names compare case and all";
    EXPECT_STREQ(orvel::CLASS_NOBOX.c_str(), "nobox");
}

TEST(Symbol, ExposesItsTextAndBoundObject) {
    const symbol name{"kelm-test-binding"};
    EXPECT_EQ(name.text(), "kelm-test-binding");
    EXPECT_EQ(name.bound_object(), nullptr);
    orvel::t_object bound{};
    static_cast<orvel::t_symbol*>(name)->s_thing = &bound;
    EXPECT_EQ(name.bound_object(), &bound);
    // The interned record outlives this test while bound is a local, so the binding is cleared
    // before it would dangle.
    static_cast<orvel::t_symbol*>(name)->s_thing = nullptr;
}

TEST(Symbol, FromAnAtomIsWhatTheHostMakesOfIt) {
    EXPECT_EQ(symbol{atom{"clear"}}, symbol{"clear"});
    // Numbers are not turned into text: 60 and 1.5 both give the empty symbol, not "60" or "1.5".
    EXPECT_EQ(symbol{atom{60}}, k_sym__empty);
    EXPECT_EQ(symbol{atom{1.5}}, k_sym__empty);
    symbol assigned{"before"};
    assigned = atom{"after"};
    EXPECT_EQ(assigned, symbol{"after"});
}

TEST(Atom, IsTheHostsValueCell) {
    atom cell{7};
    const orvel::t_atom* host_view = &cell;
    EXPECT_EQ(host_view->a_type, orvel::atomtype_long);
    EXPECT_EQ(host_view->a_w.w_long, 7);

    // The bytes the host wrote: a 16-bit type code, then the value, packed at offset 2 into a
    // 6-byte cell on 32-bit Windows and at offset 8 of a 16-byte cell elsewhere.
    constexpr std::size_t cell_size = ORVEL_PACKED_ATOMS ? 6 : 16;
    constexpr std::size_t value_offset = ORVEL_PACKED_ATOMS ? 2 : 8;
    // The wrapper may add no data of its own, or an array of atoms could not be passed as an array
    // of host cells.
    static_assert(sizeof(atom) == cell_size);
    unsigned char bytes[cell_size];
    // Copying the raw bytes checks the offsets themselves, without going through the struct's
    // members.
    std::memcpy(bytes, host_view, cell_size);
    short type = 0;
    std::memcpy(&type, bytes, sizeof type);
    orvel::t_atom_long value = 0;
    std::memcpy(&value, bytes + value_offset, sizeof value);
    EXPECT_EQ(type, orvel::atomtype_long);
    EXPECT_EQ(value, 7);

    const atoms list{atom{1}, atom{2.5}, atom{"x"}};
    // The list's storage is read directly as a host array, so indexing with the host's cell size
    // must land on each atom.
    const orvel::t_atom* array = list.data();
    EXPECT_EQ(array[1].a_type, orvel::atomtype_float);
    EXPECT_EQ(array[2].a_w.w_sym, static_cast<orvel::t_symbol*>(symbol{"x"}));
}

TEST(Atom, IntegersWidenToTheHostInteger) {
    // A negative 32-bit value keeps its sign when widened: -1 stays -1 and does not become
    // 4294967295.
    EXPECT_EQ(static_cast<orvel::t_atom_long>(atom{std::int32_t{-1}}), -1);
    EXPECT_EQ(to_int32(atom{std::int32_t{-1}}), -1);
    EXPECT_EQ(static_cast<orvel::t_atom_long>(atom{std::numeric_limits<orvel::t_atom_long>::max()}),
              std::numeric_limits<orvel::t_atom_long>::max());
    // A value beyond 32 bits: kept by a 64-bit host integer; a 32-bit one (32-bit Windows)
    // keeps its low 32 bits, as any conversion to it does.
    const atom beyond{(std::int64_t{1} << 40) + 5};
    if constexpr (sizeof(orvel::t_atom_long) == 8) {
        EXPECT_EQ(static_cast<orvel::t_atom_long>(beyond), (std::int64_t{1} << 40) + 5);
    } else {
        // 2 to the power 40 has only zeros in its low 32 bits, so just the added 5 remains.
        EXPECT_EQ(static_cast<orvel::t_atom_long>(beyond), 5);
    }
}

TEST(Atom, TypesAndConversions) {
    EXPECT_EQ(atom{}.type(), orvel::atomtype_nothing);
    EXPECT_EQ(atom{3}.type(), orvel::atomtype_long);
    EXPECT_EQ(atom{3.0}.type(), orvel::atomtype_float);
    EXPECT_EQ(atom{"three"}.type(), orvel::atomtype_sym);
    EXPECT_EQ(atom{k_sym_list}.type(), orvel::atomtype_sym);
    orvel::t_object object{};
    EXPECT_EQ(atom{&object}.type(), orvel::atomtype_obj);
    // Reading an integer atom as a float converts the value; the stored type stays as it was made.
    EXPECT_DOUBLE_EQ(static_cast<orvel::t_atom_float>(atom{60}), 60.0);
    EXPECT_EQ(static_cast<symbol>(atom{"list"}), k_sym_list);
}

TEST(Style, TableHoldsTheHostNames) {
    EXPECT_STREQ(style_symbols[style::enum_by_index].c_str(), "enumindex");
    EXPECT_STREQ(style_symbols[style::enum_by_symbol].c_str(), "enum");
    EXPECT_STREQ(style_symbols[style::font].c_str(), "font");
    // Two styles may share one host name, so a name does not always lead back to a single style.
    EXPECT_EQ(style_symbols[style::rgba_alias], style_symbols[style::rgba]);
}

TEST(Style, LookingUpAStyleWithoutANameAddsTheEmptySymbol) {
    for (const style unnamed : {style::none, style::time}) {
        // Erasing first makes the result independent of earlier lookups in the shared table. The
        // indexing below then inserts the missing entry, so the count goes from 0 to 1.
        style_symbols.erase(unnamed);
        EXPECT_EQ(style_symbols.count(unnamed), 0u);
        EXPECT_EQ(style_symbols[unnamed], k_sym__empty);
        EXPECT_EQ(style_symbols.count(unnamed), 1u);
    }
}

} // namespace
} // namespace qnw::kelm
