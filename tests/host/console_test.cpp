// The console: lines kept verbatim with their owner and kind.

#include "host_session.h"

#include <string>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::HostSession;

class Console : public HostSession {};

TEST_F(Console, LinesAreKeptVerbatimWithOwnerAndKind) {
    t_object* owner = orvel_host::application();
    // The percent signs come without arguments to match. Treating the text as a format would read
    // arguments that were not passed, so the host must store it as it is.
    object_post(owner, "100% sure: %d %s %n");
    object_error(nullptr, "list size must be 2");
    // A null text still makes a line, with empty text.
    object_post(nullptr, nullptr);
    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].owner, owner);
    EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::post);
    EXPECT_EQ(lines[0].text, "100% sure: %d %s %n");
    EXPECT_EQ(lines[1].owner, nullptr);
    EXPECT_EQ(lines[1].kind, orvel_host::console_line::kind::error);
    EXPECT_EQ(lines[1].text, "list size must be 2");
    EXPECT_EQ(lines[2].text, "");
    orvel_host::clear_console();
    EXPECT_TRUE(orvel_host::console_lines().empty());
}

TEST_F(Console, TheObserverSeesEachLineAndMayReadTheConsole) {
    std::vector<std::string> seen;
    std::size_t count_inside = 0;
    orvel_host::observe_console([&](const orvel_host::console_line& line) {
        seen.push_back(line.text);
        // Reading the console from inside the observer must not deadlock. The count includes the
        // line being reported, so it is 2 at "b".
        count_inside = orvel_host::console_lines().size();
    });
    object_error(nullptr, "a");
    object_post(nullptr, "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(count_inside, 2u);
    // The observer holds references to this test's locals, so it must be removed before they go
    // out of scope.
    orvel_host::observe_console(nullptr);
    object_post(nullptr, "c");
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
