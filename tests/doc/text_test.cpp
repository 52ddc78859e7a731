// Splitting list texts, the description markup and the digest, as tables of cases.

#include "kelm/doc/doc_format.h"
#include "kelm/doc/str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qnw::kelm {
namespace {

struct split_case {
    std::string text;
    char delimiter;
    std::vector<std::string> items;
};

TEST(StrSplit, ReadsItemsAsALineReaderWithThatDelimiter) {
    const split_case cases[] = {
        {"tessel, MIDI", ',', {"tessel", " MIDI"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a"}},
        {",a", ',', {"", "a"}},
        {",", ',', {""}},
        {",,", ',', {"", ""}},
        {"", ',', {}},
        {"abc", ',', {"abc"}},
        {" a  b ", ' ', {"", "a", "", "b"}},
        {"a,b", ' ', {"a,b"}},
    };
    for (const split_case& c : cases)
        EXPECT_EQ(str::split(c.text, c.delimiter), c.items) << '"' << c.text << '"';
}

TEST(StrTrim, RemovesSurroundingSpacesOnly) {
    EXPECT_EQ(str::trim("  a b  "), "a b");
    EXPECT_EQ(str::trim("   "), "");
    EXPECT_EQ(str::trim(""), "");
    EXPECT_EQ(str::trim("\ta\t"), "\ta\t");
    EXPECT_EQ(str::trim(" \tx "), "\tx");
}

struct format_case {
    std::string input;
    std::string output;
};

TEST(DocFormat, RewritesMarkedUpWordsAndTrimsTheWhole) {
    const format_case cases[] = {
        {"Use @priority to choose", "Use <at>priority</at> to choose"},
        {"send #clear [optional] & more", "send <m>clear</m> <o>optional</o> &amp; more"},
        {"R&B", "R&B"},
        {" a,  b ", "a,  b"},
        {"", ""},
        {"   ", ""},
        {"&", "&amp;"},
        {"& &", "&amp; &amp;"},
        {"[]", "<o></o>"},
        {"@", "<at></at>"},
        {"#", "<m></m>"},
        {"[", "["},
        {"]", "]"},
        {"[open", "[open"},
        {"close]", "close]"},
        {"[two words]", "[two words]"},
        {"@[x]", "<at>[x]</at>"},
        {"#@x", "<m>@x</m>"},
        {"a@b c#d", "a@b c#d"},
        {"<b>bold</b> 'quoted' \"too\"", "<b>bold</b> 'quoted' \"too\""},
        {"tab\tstays", "tab\tstays"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(doc_format(c.input), c.output) << '"' << c.input << '"';
}

TEST(DocDigest, IsTheFirstSentenceAmongTheFirst256Characters) {
    const std::string a255(255, 'a');
    const std::string a300(300, 'a');
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\xC3\xA9"; // é
    const format_case cases[] = {
        {"MIDI data input. The second inlet inputs the velocity value, and the first inlet accepts the note "
         "value and stores the note.",
         "MIDI data input"},
        {"Provide both note number and velocity in a single message.",
         "Provide both note number and velocity in a single message"},
        {"Version 1.5 is out. More", "Version 1.5 is out"},
        {"Version 1.5 is out", "Version 1"},
        {"No full stop at all", "No full stop at all"},
        {"", ""},
        {".", ""},
        {". Leading", ""},
        {a300, a300.substr(0, 256)},
        {a255 + ". More", a255}, // the space after the full stop lies beyond the examined characters
        {std::string(256, 'b') + ". More", std::string(256, 'b')},
        {std::string(300, 'c') + ".", std::string(256, 'c')},
        {e300, e300.substr(0, 512)},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(doc_digest(c.input), c.output) << '"' << c.input << '"';
}

} // namespace
} // namespace qnw::kelm
