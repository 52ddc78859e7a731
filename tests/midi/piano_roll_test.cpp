// The piano roll: SVG text with a rectangle per note in each panel, and the panels' labels.

#include "piano_roll.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvel_runner::midi::smf_event;
using orvel_runner::midi::smf_file;
using orvel_runner::midi::smf_track;

smf_event key(std::uint64_t tick, int channel, int note, int velocity) {
    const int status = velocity > 0 ? 0x90 : 0x80;
    return {tick, static_cast<std::uint8_t>(status | channel), 0,
            {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}};
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST(PianoRoll, DrawsEachNoteOfBothFilesUnderItsLabel) {
    // 60 struck twice before its first release, 64 never released, 48 on another channel, and a
    // release of a note that never sounded.
    const smf_file input{1, 96,
                         {smf_track{{key(0, 0, 60, 100), key(5, 0, 64, 90), key(8, 0, 60, 80), key(10, 0, 60, 0),
                                     key(20, 0, 60, 0), key(25, 0, 70, 0)},
                                    40},
                          smf_track{{key(0, 1, 48, 50), key(30, 1, 48, 0)}, 30}}};
    const smf_file output{1, 96, {smf_track{{key(0, 0, 60, 100), key(40, 0, 60, 0)}, 40}, smf_track{{}, 30}}};

    const std::string svg = orvel_runner::piano_roll_svg({"input: <a&b>.mid", &input}, {"output: \"x\"", &output});
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(count(svg, "class=\"note\""), 5u);
    EXPECT_EQ(count(svg, "class=\"panel\""), 2u);
    const std::size_t upper = svg.find(">input: &lt;a&amp;b&gt;.mid</text>");
    const std::size_t lower = svg.find(">output: &quot;x&quot;</text>");
    ASSERT_NE(upper, std::string::npos) << svg;
    ASSERT_NE(lower, std::string::npos) << svg;
    EXPECT_LT(upper, lower);
}

} // namespace
