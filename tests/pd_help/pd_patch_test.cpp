// A Pd patch file as the builder writes it: the atoms of every text as Pd reads them back, the
// words a message box can send as they stand, and the records of boxes and cords.

#include "kelm/doc/pd_patch.h"

#include <gtest/gtest.h>

#include <string>

namespace qnw::kelm::testing {
namespace {

struct atoms_case {
    const char* text;
    const char* atoms;
};

class PdAtomsTest : public ::testing::TestWithParam<atoms_case> {};

TEST_P(PdAtomsTest, TextBecomesTheAtomsPdReadsBackAsWritten) {
    EXPECT_EQ(pd_atoms(GetParam().text), GetParam().atoms);
}

INSTANTIATE_TEST_SUITE_P(Texts, PdAtomsTest,
                         ::testing::Values(
                             // Commas and semicolons are atoms of their own, wherever they stand in a word.
                             atoms_case{"hello, world", "hello \\, world"}, atoms_case{"a;b,c", "a \\; b \\, c"},
                             atoms_case{",;", "\\, \\;"},
                             // Blanks of any kind and any number separate words.
                             atoms_case{"  spaced\tout\nover\r\nlines  ", "spaced out over lines"}, atoms_case{"", ""},
                             atoms_case{" \t ", ""},
                             // A dollar before a digit is Pd's argument and escaped as Pd writes it; others stay.
                             atoms_case{"$1 a$2b $x $ x$", "\\$1 a\\$2b $x $ x$"},
                             // A backslash would escape what follows it.
                             atoms_case{"back\\slash \\", "back\\\\slash \\\\"},
                             // Numbers Pd writes as they are written stay numbers.
                             atoms_case{"60 -1 0.5 1e+20 -0", "60 -1 0.5 1e+20 -0"},
                             // Numbers Pd would write otherwise stay the words written.
                             atoms_case{"to 127. or 0.50, 1e3", "to \\127. or \\0.50 \\, \\1e3"},
                             atoms_case{".5 -.5 007 123456789", "\\.5 \\-.5 \\007 \\123456789"},
                             // Words Pd does not read as numbers.
                             atoms_case{"+5 1.0.0 - 1e 1e+ . -. 60x", "+5 1.0.0 - 1e 1e+ . -. 60x"},
                             atoms_case{"\xC3\xBC \xE2\x80\x94 [zor.solokey] @curve #bang",
                                        "\xC3\xBC \xE2\x80\x94 [zor.solokey] @curve #bang"}));

TEST(PdWordTest, APlainWordIsOneAtomThatIsNoNumber) {
    for (const char* word : {"priority", "get", "zor.solokey", "+5", "note-off", "1.0.0"})
        EXPECT_TRUE(is_plain_pd_word(word)) << word;
    for (const char* word : {"", "two words", "a,b", "a;", "$1", "a\\b", "60", "1.", "-0.5", "tab\there"})
        EXPECT_FALSE(is_plain_pd_word(word)) << word;
}

TEST(PdPatchTest, RecordsNumberEveryBoxAndWriteTheCordsBySourceAndOutlet) {
    pd_patch patch;
    EXPECT_EQ(patch.comment(20, 10, "Hello, patch.", 40), 0);
    EXPECT_EQ(patch.object(20, 40, "zor.solokey @priority 2", 30), 1);
    EXPECT_EQ(patch.message(20, 80, "60 100, 64 0"), 2);
    EXPECT_EQ(patch.number(20, 120, 5, "-1", "1"), 3);
    EXPECT_EQ(patch.number(80, 120, 3), 4);
    EXPECT_EQ(patch.object(20, 160, "print"), 5);
    EXPECT_EQ(patch.object(80, 160, ""), 6);
    patch.connect(2, 0, 1, 0);
    patch.connect(1, 1, 4, 0);
    patch.connect(1, 0, 5, 0);
    patch.connect(1, 0, 3, 0);
    patch.connect(3, 0, 5, 0);

    EXPECT_EQ(patch.text(400, 300), "#N canvas 0 50 400 300 12;\n"
                                    "#X text 20 10 Hello \\, patch., f 40;\n"
                                    "#X obj 20 40 zor.solokey @priority 2, f 30;\n"
                                    "#X msg 20 80 60 100 \\, 64 0;\n"
                                    "#X floatatom 20 120 5 -1 1 0 - - - 0;\n"
                                    "#X floatatom 80 120 3 0 0 0 - - - 0;\n"
                                    "#X obj 20 160 print;\n"
                                    "#X obj 80 160;\n"
                                    "#X connect 1 0 5 0;\n"
                                    "#X connect 1 0 3 0;\n"
                                    "#X connect 1 1 4 0;\n"
                                    "#X connect 2 0 1 0;\n"
                                    "#X connect 3 0 5 0;\n");
}

} // namespace
} // namespace qnw::kelm::testing
