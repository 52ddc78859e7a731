// Console lines of an object: echoed to the standard streams, posted to the host console when
// the object lives in a running host, verbatim, and whole when two threads write at once.

#include "host_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qnw::kelm {
namespace {

using testing::HostTest;
using testing::object_of;
using testing::prototype;

constexpr const char* logger_path = "tests/kelm.test.logger.cpp";

struct logger_probe : object<logger_probe> {
    inlet<> only{this, "only"};
};

class Logger : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        box = testing::new_box<logger_probe>(logger_path);
        ASSERT_NE(box, nullptr);
    }

    logger_probe& object() { return object_of<logger_probe>(box); }

    orvel::t_object* box = nullptr;
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(Logger, ALineIsEchoedAndPostedAsTheObjectsLine) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    object().cout << "note " << 60 << ' ' << 2.5 << endl;
    object().cerr << "list size must be 2" << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "note 60 2.5\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "list size must be 2\n");

    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].owner, box);
    EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::post);
    EXPECT_EQ(lines[0].text, "note 60 2.5");
    EXPECT_EQ(lines[1].owner, box);
    EXPECT_EQ(lines[1].kind, orvel_host::console_line::kind::error);
    EXPECT_EQ(lines[1].text, "list size must be 2");
}

TEST_F(Logger, LinesArePostedVerbatimAndEachStartsEmpty) {
    ::testing::internal::CaptureStdout();
    object().cout << "100% %s %d %n" << endl;
    object().cout << "a" << endl << "b" << endl;
    object().cout << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100% %s %d %n\na\nb\n\n");
    EXPECT_EQ(testing::console_texts(orvel_host::console_line::kind::post),
              (std::vector<std::string>{"100% %s %d %n", "a", "b", ""}));
}

TEST_F(Logger, AnInitialisedObjectPostsWhileNoApplicationIsBound) {
    orvel_host::bind("orvel", nullptr);
    ::testing::internal::CaptureStderr();
    object().cerr << "still shown" << endl;
    ::testing::internal::GetCapturedStderr();
    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].owner, box);
    EXPECT_EQ(lines[0].text, "still shown");
}

TEST_F(Logger, APrototypePostsWithoutAnOwnerOnlyWhileTheApplicationIsBound) {
    prototype<logger_probe> unmade;
    ::testing::internal::CaptureStderr();
    unmade->cerr << "while running" << endl;
    orvel_host::bind("orvel", nullptr);
    unmade->cerr << "echo only" << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "while running\necho only\n");

    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].owner, nullptr);
    EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::error);
    EXPECT_EQ(lines[0].text, "while running");
}

TEST_F(Logger, ALineBegunOnOneThreadIsNotEndedByAnother) {
    ::testing::internal::CaptureStdout();
    orvel_host::run_on(orvel_host::thread::timer, [&] { object().cout << "timer: begun, "; });
    object().cout << "main: whole" << endl;
    orvel_host::run_on(orvel_host::thread::timer, [&] { object().cout << "ended" << endl; });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "main: whole\ntimer: begun, ended\n");
    EXPECT_EQ(testing::console_texts(orvel_host::console_line::kind::post),
              (std::vector<std::string>{"main: whole", "timer: begun, ended"}));
}

TEST_F(Logger, LinesFromSeveralThreadsAtOnceNeverMix) {
    constexpr int writers = 4;
    constexpr int lines_each = 500;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([this, w] {
            for (int i = 0; i < lines_each; ++i)
                object().cout << "writer " << w << " line " << i << " end" << endl;
        });
    for (std::thread& t : threads)
        t.join();
    const std::vector<std::string> echoed = split_lines(::testing::internal::GetCapturedStdout());

    const std::regex whole{"writer ([0-9]+) line ([0-9]+) end"};
    for (const auto& [source, lines] :
         {std::pair{"console", testing::console_texts(orvel_host::console_line::kind::post)},
          std::pair{"standard output", echoed}}) {
        ASSERT_EQ(lines.size(), std::size_t{writers * lines_each}) << source;
        std::map<int, int> next_line;
        for (const std::string& line : lines) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, whole)) << source << ": " << line;
            const int writer = std::stoi(match[1]);
            EXPECT_EQ(std::stoi(match[2]), next_line[writer]++) << source << ": each writer's lines in order";
        }
    }
}

} // namespace
} // namespace qnw::kelm
