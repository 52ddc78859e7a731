// A script of a hundred thousand `list` lines and not one note-off, played by the runner into a
// box that keeps every note it is given: each line plays at the cost of the first, so the
// script runs through in a time linear in its length.

#include "solokey_fixture.h"

#include "script/session.h"

#include <sstream>
#include <string>

namespace zor::testing {
namespace {

TEST_F(SolokeyTest, AHundredThousandListLinesWithoutNoteOffsPlayThrough) {
    recorder.reset(); // the session observes the outlets itself
    constexpr int lines = 100000;
    std::string script = "new k zor.solokey\n";
    for (int i = 0; i < lines; ++i)
        script += "send k 0 list " + std::to_string(i % 128) + " 100\n";
    script += "send k 0 clear\n";

    std::istringstream in{script};
    std::ostringstream out;
    std::ostringstream diagnostics;
    {
        orvel_runner::session session{out};
        EXPECT_TRUE(session.play(in, diagnostics));
    }
    EXPECT_EQ(diagnostics.str(), "");

    // Every note but the first ends the one before it; the clear ends the last.
    std::istringstream printed{out.str()};
    std::string line;
    std::string last_four[4];
    int count = 0;
    while (std::getline(printed, line))
        last_four[count++ % 4] = line;
    EXPECT_EQ(count, 2 + 4 * (lines - 1) + 2);
    const int last = (lines - 1) % 128;
    EXPECT_EQ(last_four[(count - 4) % 4], "out k 1 100");
    EXPECT_EQ(last_four[(count - 3) % 4], "out k 0 " + std::to_string(last));
    EXPECT_EQ(last_four[(count - 2) % 4], "out k 1 0");
    EXPECT_EQ(last_four[(count - 1) % 4], "out k 0 " + std::to_string(last));
}

} // namespace
} // namespace zor::testing
