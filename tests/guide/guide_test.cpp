// The guide to writing an object: each code block is a quotation, and the file it is quoted
// from holds it word for word (files the build compiles or the tests play), so the guide
// cannot drift from the code; and the guide's own objects do what it says, an object setting
// its own attribute included.

#include "counter.h"
#include "octaver.h"
#include "plusone.h"

#include "host_session.h"
#include "kelm_objects.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orvel_host::testing::console_errors;

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for empty themselves, as the quotation test does.
std::string read_source(const std::string& relative) {
    std::ifstream in{std::string{ZOR_SOURCE_DIR} + "/" + relative, std::ios::binary};
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Dropping every carriage return lets a guide and a source checked out with different line
    // ends still compare equal. The search resumes at the same index because the erase has moved
    // the next character there.
    for (std::size_t at = s.find('\r'); at != std::string::npos; at = s.find('\r', at))
        s.erase(at, 1);
    return s;
}

struct code_block {
    int line;                // of the opening fence
    std::string quoted_from; // the file named on the line before it, or empty
    std::string text;
};

// One pass over the lines, with `open` as the only state: while it holds a block, lines are
// collected, otherwise they are just remembered as `previous`. A block still open when the text
// ends is not returned.
std::vector<code_block> code_blocks(const std::string& markdown) {
    std::vector<code_block> blocks;
    std::istringstream lines{markdown};
    const std::string marker = "<!-- quoted from ";
    std::string line;
    std::string previous;
    std::optional<code_block> open;
    // `previous = line` sits in the loop's increment so that it also runs after the `continue`
    // below, as does the line count.
    for (int number = 1; std::getline(lines, line); ++number, previous = line) {
        // A line that begins with the fence toggles the state, whatever follows on it, so a
        // language name after the opening fence never gets into the block's text.
        if (line.rfind("```", 0) == 0) {
            if (open) {
                blocks.push_back(*open);
                open.reset();
                line.clear();
                continue;
            }
            open = code_block{number, "", ""};
            // The 4 is the length of " -->". For "<!-- quoted from a.h -->" the marker takes 17 of
            // the 24 characters, which leaves 24 - 17 - 4 = 3, "a.h". The strict comparison keeps
            // the name from being empty and the unsigned subtraction from wrapping. A blank line
            // between marker and fence leaves the name empty, which the test rejects.
            if (previous.rfind(marker, 0) == 0 && previous.size() > marker.size() + 4)
                open->quoted_from = previous.substr(marker.size(), previous.size() - marker.size() - 4);
        } else if (open) {
            // getline took the line end off; putting it back makes the text match a source across
            // several lines, and means the last quoted line must be a whole line there too.
            open->text += line + "\n";
        }
    }
    return blocks;
}

TEST(GuideTest, EveryCodeBlockIsQuotedWordForWordFromAFileOfTheTree) {
    const std::vector<code_block> blocks = code_blocks(read_source("docs/writing-an-object.md"));
    // Without a minimum, a guide that could not be read would give no blocks and the loop would
    // pass without checking anything.
    ASSERT_GE(blocks.size(), 8u);
    for (const code_block& block : blocks) {
        SCOPED_TRACE("the block at line " + std::to_string(block.line));
        ASSERT_FALSE(block.quoted_from.empty()) << "no \"<!-- quoted from FILE -->\" line before it";
        const std::string source = read_source(block.quoted_from);
        ASSERT_FALSE(source.empty()) << block.quoted_from << " is missing or empty";
        EXPECT_NE(source.find(block.text), std::string::npos) << block.quoted_from << " does not hold:\n" << block.text;
    }
}

class GuideObjectsTest : public orvel_host::testing::RecordingSession {
protected:
    // This hides the base's function of the same name, so the base's setup has to be called here,
    // and before the classes are registered.
    static void SetUpTestSuite() {
        RecordingSession::SetUpTestSuite();
        qnw::kelm::testing::registered<guide::plusone>("guide.plusone.cpp", "plusone");
        qnw::kelm::testing::registered<guide::counter>("guide.counter.cpp", "counter");
        ::testing::internal::CaptureStdout(); // the prototype's setter posts its default
        qnw::kelm::testing::registered<guide::octaver>("guide.octaver.cpp", "octaver");
        ::testing::internal::GetCapturedStdout();
    }

    // Sends one message to inlet 0 and gives what the recorder then holds, joined by blanks, or
    // "-" for nothing. Clearing first keeps an earlier message's output out, and only values
    // recorded by the time `send` returns are seen.
    std::string deliver(orvel_host::t_object* box, const std::string& selector, const std::string& args = "") {
        recorder->clear();
        orvel_host::send(box, 0, selector, orvel_host::parse_atoms(args));
        std::string line;
        for (const auto& value : recorder->values())
            line += (line.empty() ? "" : " ") + std::to_string(value.value);
        return line.empty() ? "-" : line;
    }
};

TEST_F(GuideObjectsTest, PlusoneSendsTheNumberPlusOne) {
    orvel_host::t_object* box = orvel_host::new_box("guide.plusone");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(deliver(box, "int", "41"), "42");
    // The fraction is dropped: rounding 2.7 before the addition would give 4.
    EXPECT_EQ(deliver(box, "float", "2.7"), "3");
}

TEST_F(GuideObjectsTest, CounterCountsAndStartsAgain) {
    orvel_host::t_object* box = orvel_host::new_box("guide.counter");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(deliver(box, "bang"), "1");
    EXPECT_EQ(deliver(box, "bang"), "2");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(deliver(box, "clear", "now"), "-");
    // The count goes on from 2, which shows that the refused clear left it alone; only the bare
    // clear below makes the next bang give 1.
    EXPECT_EQ(deliver(box, "bang"), "3");
    EXPECT_EQ(deliver(box, "clear"), "-");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "clear takes no arguments\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "counting from 0\n");
    EXPECT_EQ(deliver(box, "bang"), "1");
    EXPECT_EQ(console_errors(), std::vector<std::string>{"clear takes no arguments"});
}

// What the box's setter posted since the last look.
std::vector<std::string> posted() {
    // Reading also empties the console, so a step whose lines are not looked at would leave them
    // to the next check.
    std::vector<std::string> lines = orvel_host::testing::console_texts(orvel_host::console_line::kind::post);
    orvel_host::clear_console();
    return lines;
}

// The steps build on each other: each starts from the octave the one before left, and a note moves
// by 12 per octave, so 60 at octave 1 gives 72.
TEST_F(GuideObjectsTest, OctaverSetsItsOwnAttributeAsTheHostWouldAndTheSetterSeesIt) {
    using lines = std::vector<std::string>;
    ::testing::internal::CaptureStdout(); // where the setter's lines are echoed
    orvel_host::t_object* box = orvel_host::new_box("guide.octaver");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(posted(), lines{"octave 0"}) << "the default goes through the setter";

    EXPECT_EQ(deliver(box, "up"), "-");
    EXPECT_EQ(posted(), (lines{"octave 1", "octave 1"})) << "handed back by the host, then applied by the assignment";
    EXPECT_EQ(deliver(box, "int", "60"), "72");

    EXPECT_EQ(deliver(box, "octave", "3"), "-");
    EXPECT_EQ(posted(), lines{"octave 3"}) << "a set from outside goes through the setter once";

    // Sent directly, since `deliver` names no thread. The octave is still 3 afterwards, hence 60 +
    // 36 = 96, and becomes 4 only with the main-loop turn, hence 60 + 48 = 108.
    orvel_host::send(box, 0, "up", {}, orvel_host::thread::other);
    EXPECT_EQ(posted(), lines{}) << "off the main thread the new value waits";
    EXPECT_EQ(deliver(box, "int", "60"), "96");
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(posted(), lines{"octave 4"}) << "and is applied once at the next main-loop turn";
    EXPECT_EQ(deliver(box, "int", "60"), "108");

    EXPECT_EQ(deliver(box, "up"), "-");
    EXPECT_EQ(posted(), (lines{"octave 5", "octave 5"})) << "the setter sees the value asked for";
    // The setter was shown 5, yet the note still moves by 48, so the octave kept is 4.
    EXPECT_EQ(deliver(box, "int", "60"), "108") << "the range limits what it keeps";

    ASSERT_NE(orvel_host::new_box("guide.octaver", orvel_host::parse_atoms("@octave -2")), nullptr);
    EXPECT_EQ(posted(), (lines{"octave 0", "octave -2"})) << "the default, then the box argument, once each";
    ::testing::internal::GetCapturedStdout();
}

} // namespace
