/*
 * Exercises the atoms list against std::vector as the model of correct content. The helpers fill a
 * list with consecutive integers and flatten it back into plain numbers, and the parameterized
 * tests repeat copying, moving, swapping and inserting at sizes that fit inside the list and sizes
 * that need the heap. The remaining tests cover growth while an own element is read, single-pass
 * input and the rules for capacity.
 */
#include "kelm/atoms.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qnw::kelm {
namespace {

// 0, 1, 2, ... as integer atoms.
atoms counting(std::size_t count, std::int64_t from = 0) {
    atoms list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(atom{from + static_cast<std::int64_t>(i)});
    return list;
}

std::vector<orvel::t_atom_long> values(const atoms& list) {
    std::vector<orvel::t_atom_long> out;
    for (const atom& a : list)
        out.push_back(static_cast<orvel::t_atom_long>(a));
    return out;
}

// Builds the expected numbers without using atoms, so a fault in the list cannot hide in both
// sides of a comparison.
std::vector<orvel::t_atom_long> counted(std::size_t count, orvel::t_atom_long from = 0) {
    std::vector<orvel::t_atom_long> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(from + static_cast<orvel::t_atom_long>(i));
    return out;
}

// Sizes on both sides of the room inside the list, so every operation meets both storages.
class AtomsAtSize : public ::testing::TestWithParam<std::size_t> {};

// PushBackOfItsOwnAtomWhileGrowing below expects an inline capacity of 4, which makes these sizes
// 0, 1, 4, 5 and 13: empty, partly filled, exactly full, one too many and well beyond.
INSTANTIATE_TEST_SUITE_P(InlineAndHeap, AtomsAtSize,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, atoms::inline_capacity,
                                           atoms::inline_capacity + 1, 3 * atoms::inline_capacity + 1));

TEST_P(AtomsAtSize, CopiesAndMovesKeepEveryAtom) {
    const std::size_t n = GetParam();
    const atoms original = counting(n);
    ASSERT_EQ(values(original), counted(n));
    EXPECT_GE(original.capacity(), n);

    atoms copy{original};
    EXPECT_EQ(values(copy), counted(n));
    // A copy owns its storage, even when both lists are empty.
    EXPECT_NE(copy.data(), original.data());

    atoms moved{std::move(copy)};
    EXPECT_EQ(values(moved), counted(n));
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    copy.push_back(atom{9});   // and usable
    EXPECT_EQ(values(copy), std::vector<orvel::t_atom_long>{9});

    // Assignments over lists of the other storage, both ways.
    for (const std::size_t other : {std::size_t{2}, 2 * atoms::inline_capacity + 3}) {
        // With an inline capacity of 4 the targets hold 2 and 11 atoms, one inline and one on the
        // heap. The values from 100 up would show if old content survived the assignment.
        atoms target = counting(other, 100);
        target = original;
        EXPECT_EQ(values(target), counted(n));
        atoms source = counting(n, 50);
        atoms moved_into = counting(other, 100);
        moved_into = std::move(source);
        EXPECT_EQ(values(moved_into), counted(n, 50));
        EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move)
    }

    atoms self = counting(n);
    const atoms& same = self;
    // Assigning a list to itself must not release or clear the atoms before they have been read.
    self = same;
    EXPECT_EQ(values(self), counted(n));
}

TEST_P(AtomsAtSize, SwapExchangesInlineAndHeapLists) {
    const std::size_t n = GetParam();
    atoms a = counting(n);
    // This list is always on the heap, so small n swaps inline with heap and larger n heap with
    // heap. The second swap then pairs the n atoms with a one-atom inline list.
    atoms b = counting(2 * atoms::inline_capacity + 1, 100);
    a.swap(b);
    EXPECT_EQ(values(a), counted(2 * atoms::inline_capacity + 1, 100));
    EXPECT_EQ(values(b), counted(n));
    atoms small = counting(1, 7);
    b.swap(small);
    EXPECT_EQ(values(b), counted(1, 7));
    EXPECT_EQ(values(small), counted(n));
}

TEST_P(AtomsAtSize, InsertTakesRangesFromTheListItself) {
    const std::size_t n = GetParam();
    atoms list = counting(n);
    // Doubles the list: it grows past its room while the range is still being read.
    list.insert(list.end(), list.begin(), list.end());
    std::vector<orvel::t_atom_long> expected = counted(n);
    // The model needs a separate copy because std::vector does not accept a range from itself in
    // insert.
    const std::vector<orvel::t_atom_long> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(values(list), expected);
    if (!list.empty()) { // and from inside, with the range both before and after the position
        // For n = 5 the list 0..4 0..4 becomes 0, then the whole 0..4 0..4, then the old rest 1..4
        // 0..4. Atoms shifted to make room must still be inserted with their old values.
        list.insert(list.begin() + 1, list.begin(), list.end());
        const std::vector<orvel::t_atom_long> twice = expected;
        expected.insert(expected.begin() + 1, twice.begin(), twice.end());
        EXPECT_EQ(values(list), expected);
    }

    const orvel::t_atom host_atoms[2] = {atom{-1}, atom{-2}};
    // Plain host atoms are accepted as a range too. The position n / 2 is valid even for n = 0,
    // where it is the end, and the returned iterator points at the first inserted atom in the
    // list's current storage.
    const auto at = list.insert(list.begin() + static_cast<std::ptrdiff_t>(n / 2), host_atoms, host_atoms + 2);
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(n / 2), {-1, -2});
    EXPECT_EQ(values(list), expected);
    EXPECT_EQ(static_cast<orvel::t_atom_long>(*at), -1);
}

// The list starts as 0, 1, 2, 3 with no room left; pushing its front adds 0, and pushing its new
// back adds another 0. The argument refers into storage that growth replaces, so its value must be
// kept until the push is done.
TEST(Atoms, PushBackOfItsOwnAtomWhileGrowing) {
    atoms list = counting(atoms::inline_capacity);
    list.push_back(list.front()); // the room is full: the list moves while the atom is read
    list.push_back(list.back());
    EXPECT_EQ(values(list), (std::vector<orvel::t_atom_long>{0, 1, 2, 3, 0, 0}));
}

TEST(Atoms, BuildsFromSinglePassInput) {
    std::istringstream text{"4 5 6 7 8 9"};
    // A stream iterator can be read only once, so the length cannot be measured first; six numbers
    // also force the list to grow past its inline room midway.
    const atoms list{std::istream_iterator<int>{text}, std::istream_iterator<int>{}};
    EXPECT_EQ(values(list), counted(6, 4));
}

TEST(Atoms, ReserveKeepsTheAtomsAndClearKeepsTheRoom) {
    atoms list = counting(3);
    list.reserve(40);
    EXPECT_EQ(list.capacity(), 40u);
    EXPECT_EQ(values(list), counted(3));
    list.reserve(2); // never shrinks
    EXPECT_EQ(list.capacity(), 40u);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 40u);
    // The bound is the number of atoms, not the room: at(0) throws although there is still space
    // for 40.
    EXPECT_THROW(list.at(0), std::out_of_range);
}

} // namespace
} // namespace qnw::kelm
