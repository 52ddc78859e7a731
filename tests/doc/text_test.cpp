// Splitting list texts, the description markup, text as XML carries it and the digest, as tables
// of cases.

#include "kelm/doc/doc_format.h"
#include "kelm/doc/str.h"
#include "kelm/doc/xml_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qnw::kelm {
namespace {

// Checks the text functions behind the page as tables of inputs and expected outputs, with no host
// or files involved. Splitting and trimming deal with plain list texts. Formatting turns marked-up
// words into elements and escapes everything else, and the digest takes text in that form, so its
// inputs already hold elements and entities. The cases share no state, and a failing one prints
// its input in quotes.
struct split_case {
    std::string text;
    char delimiter;
    std::vector<std::string> items;
};

TEST(StrSplit, ReadsItemsAsALineReaderWithThatDelimiter) {
    // A delimiter ends an item, so a final one adds no empty item: "a," gives one item and ",,"
    // gives two empty ones. The empty text gives no items at all. Spaces around an item are kept,
    // as in " MIDI", and are left to str::trim.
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
    // A tab is not trimmed and also stops the trimming of what lies behind it.
    EXPECT_EQ(str::trim("\ta\t"), "\ta\t");
    EXPECT_EQ(str::trim(" \tx "), "\tx");
}

struct format_case {
    std::string input;
    std::string output;
};

TEST(DocFormat, RewritesMarkedUpWordsAndTrimsTheWhole) {
    // A mark counts only at the start of a word, so "a@b" stays as it is, and a bracket must close
    // within its own word, so "[two words]" does too. A bare mark gives an empty element. Trimming
    // touches the ends alone; the double space inside "a,  b" stays.
    const format_case cases[] = {
        {"Use @priority to choose", "Use <at>priority</at> to choose"},
        {"send #clear [optional] & more", "send <m>clear</m> <o>optional</o> &amp; more"},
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
        {"a@b c#d", "a@b c#d"},
        {"'quoted' \"too\"", "'quoted' \"too\""},
        {"tab\tstays", "tab\tstays"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(doc_format(c.input), c.output) << '"' << c.input << '"';
}

// A name is made of letters, digits and '_'; whatever follows it in the word is text, and text
// is escaped wherever it stands.
TEST(DocFormat, ANameEndsWithItsNameCharactersAndTheRestIsEscapedText) {
    // The word "(@note_2x)" starts with a parenthesis, so its mark is plain text. A bracket closes
    // at the last one in the word: "[a]b]" holds "a]b". An entity in the input is not recognized
    // but escaped again, giving "&amp;amp;".
    const format_case cases[] = {
        {"moved by @semitones.", "moved by <at>semitones</at>."},
        {"@mode, @curve and #clear;", "<at>mode</at>, <at>curve</at> and <m>clear</m>;"},
        {"(@note_2x)", "(@note_2x)"},
        {"@note_2x!", "<at>note_2x</at>!"},
        {"@[x]", "<at></at>[x]"},
        {"#@x", "<m></m>@x"},
        {"@a<b", "<at>a</at>&lt;b"},
        {"#x&y", "<m>x</m>&amp;y"},
        {"[a<b&c]", "<o>a&lt;b&amp;c</o>"},
        {"[zor.solokey],", "<o>zor.solokey</o>,"},
        {"[a]b]", "<o>a]b</o>"},
        {"[a]<b", "<o>a</o>&lt;b"},
        {"R&B", "R&amp;B"},
        {"&amp;", "&amp;amp;"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"</description>", "&lt;/description&gt;"},
        {"]]> <!-- <?x?>", "]]&gt; &lt;!-- &lt;?x?&gt;"},
        {"caf\xC3\xA9 \x01", "caf\xC3\xA9 \xEF\xBF\xBD"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(doc_format(c.input), c.output) << '"' << c.input << '"';
}

// Each broken UTF-8 sequence, and each character XML has no place for, is one U+FFFD.
TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    const std::string replaced = "\xEF\xBF\xBD";
    // The nul case passes its length, as the string would otherwise end at the nul. A sequence cut
    // short is replaced as a whole, so E2 82 gives one mark and the "!" after it survives, while
    // in an overlong form or a surrogate each byte is replaced by itself. U+FFFE is well-formed,
    // so its three bytes give one mark.
    const format_case cases[] = {
        {"a<b>c&d 'e' \"f\"", "a&lt;b&gt;c&amp;d 'e' \"f\""},
        {"tab\t line\n return\r", "tab\t line\n return\r"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9 \xEF\xBF\xBD",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9 \xEF\xBF\xBD"},
        {std::string{"nul\0!", 5}, "nul" + replaced + "!"},
        {"\x01\x1F\x7F", replaced + replaced + "\x7F"},
        {"\xFF\xC0\x80", replaced + replaced + replaced},                // never UTF-8; an overlong form
        {"\xE2\x82!", replaced + "!"},                                   // cut short
        {"\xC3", replaced},                                              // cut short by the end
        {"\xED\xA0\x80", replaced + replaced + replaced},                // a surrogate
        {"\xF4\x90\x80\x80", replaced + replaced + replaced + replaced}, // past U+10FFFF
        {"\xEF\xBF\xBE\xEF\xBF\xBF", replaced + replaced},               // U+FFFE, U+FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                        // U+10FFFF
    };
    for (const format_case& c : cases)
        EXPECT_EQ(xml_text(c.input), c.output) << '"' << c.input << '"';
}

TEST(XmlAttributeValue, EscapesTheApostropheThatQuotesItToo) {
    // Double quotes can stay because the value stands between apostrophes; xml_text leaves both
    // kinds alone.
    EXPECT_EQ(xml_attribute_value("it's <a&b> \"x\""), "it&apos;s &lt;a&amp;b&gt; \"x\"");
    EXPECT_EQ(xml_attribute_value("zor.solokey"), "zor.solokey");
}

TEST(DocDigest, IsTheFirstSentenceAmongTheFirst256Characters) {
    const std::string a250(250, 'a');
    const std::string a253(253, 'a');
    const std::string a255(255, 'a');
    const std::string a300(300, 'a');
    // Each of these characters takes two bytes, so the expected cut at 512 bytes shows that the
    // limit counts characters.
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\xC3\xA9"; // é
    // A full stop followed by a space ends the sentence; without such a pair among the first 256
    // characters the first full stop does, which is why "Version 1.5 is out" becomes "Version 1".
    // Tags and entities count at their written length: 240 letters and the 9 characters of an
    // empty element leave room for 7 more. After 253 letters the 4 characters of "&lt;" would
    // reach 257, so the entity is dropped whole.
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
        // The markup stays whole: a full stop inside an element ends no sentence, and an
        // element or entity that does not end within the 256 characters is left out.
        {"See <o>zor.solokey</o> for more", "See <o>zor.solokey</o> for more"},
        {"Use <o>zor.solokey</o>. Then", "Use <o>zor.solokey</o>"},
        {"By <at>semitones</at>.", "By <at>semitones</at>"},
        {a250 + " <at>semitones</at> more", a250 + " "},
        {a250 + "<at></at>b", a250},
        {std::string(240, 'a') + "<at></at>" + std::string(20, 'b'),
         std::string(240, 'a') + "<at></at>" + std::string(7, 'b')},
        {a250 + " x&amp;y", a250 + " x"},
        {a253 + "&lt;", a253},
        {a250 + "&amp;. More", a250 + "&amp;"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(doc_digest(c.input), c.output) << '"' << c.input << '"';
}

} // namespace
} // namespace qnw::kelm
