// Console lines of an object: echoed to the standard streams, posted to the host console when
// the object lives in a running host, verbatim, formatted as a standard stream formats them, and
// whole when two threads write at once or the console writes back from within the post.

#include "host_session.h"
#include "kelm_objects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <iomanip>
#include <ios>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qnw::kelm {
namespace {

using orvel_host::testing::console_errors;
using orvel_host::testing::console_texts;
using orvel_host::testing::HostSession;
using testing::object_of;
using testing::prototype;

// Writes through an object's cout and cerr and compares what comes out in two places: the standard
// streams, captured by gtest, and the host's console, which keeps owner, kind and text of each
// line. Each thread gathers a line of its own, with its own formatting, and endl sends it out, so
// lines appear in the order they end and not in the order they begin. Some tests hand steps to the
// host's timer thread or to several writers at once to show this. Others unbind the application,
// which silences the console for a prototype but not for a box.
constexpr const char* logger_path = "tests/kelm.test.logger.cpp";

// One inlet is all it declares; cout and cerr come with the object base class.
struct logger_probe : object<logger_probe> {
    inlet<> only{this, "only"};
};

class Logger : public HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        box = testing::new_box<logger_probe>(logger_path);
        ASSERT_NE(box, nullptr);
    }

    logger_probe& object() { return object_of<logger_probe>(box); }

    orvel::t_object* box = nullptr;
};

// The newline that ends the text adds no empty entry: "a\nb\n" gives two lines. The count check on
// the captured output relies on this.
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
    // Text, a character, an integer and a float go into one line. The echo ends with a newline,
    // while the text posted to the console has none.
    object().cout << "note " << 60 << ' ' << 2.5 << endl;
    object().cerr << "list size must be 2" << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "note 60 2.5\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "list size must be 2\n");

    const auto lines = orvel_host::console_lines();
    // Fatal on a wrong count, because the checks below index both lines.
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
    // The text looks like a printf format. Used as one, %s and %n would reach for arguments that
    // do not exist, so it has to travel as plain data.
    object().cout << "100% %s %d %n" << endl;
    // endl may stand in the middle of a chain: "a" goes out there, and "b" starts with nothing
    // left over.
    object().cout << "a" << endl << "b" << endl;
    object().cout << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100% %s %d %n\na\nb\n\n");
    EXPECT_EQ(console_texts(orvel_host::console_line::kind::post),
              (std::vector<std::string>{"100% %s %d %n", "a", "b", ""}));
}

TEST_F(Logger, ManipulatorsApplyToTheRestOfTheirLineOnly) {
    // No case ends its own line; the loop does that. Width holds for the next item only while the
    // fill character stays, so 7 twice gives "0007|7".
    const struct {
        const char* what;
        std::function<void(logger&)> write;
        const char* line;
    } cases[] = {
        {"hex", [](logger& out) { out << std::hex << 255; }, "ff"},
        {"precision", [](logger& out) { out << std::setprecision(3) << 3.14159 << ' ' << 2.71828; }, "3.14 2.72"},
        {"fixed", [](logger& out) { out << std::fixed << std::setprecision(2) << 2.5 << ' ' << 10.0; }, "2.50 10.00"},
        {"width and fill", [](logger& out) { out << std::setw(4) << std::setfill('0') << 7 << '|' << 7; }, "0007|7"},
        {"flags", [](logger& out) { out << std::boolalpha << std::showbase << std::hex << true << ' ' << 255; },
         "true 0xff"},
        {"back to decimal", [](logger& out) { out << std::hex << 255 << ' ' << std::dec << 255; }, "ff 255"},
    };
    for (const auto& c : cases) {
        // Every case expects exactly two console lines, so those of the case before have to go.
        orvel_host::clear_console();
        ::testing::internal::CaptureStdout();
        c.write(object().cout);
        object().cout << endl;
        // Written without manipulators to catch leftovers: 255 would show a lasting hex, 3.14159 a
        // lasting precision and true a lasting boolalpha.
        object().cout << 255 << ' ' << 3.14159 << ' ' << true << ' ' << 7 << endl;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string{c.line} + "\n255 3.14159 1 7\n") << c.what;
        EXPECT_EQ(console_texts(orvel_host::console_line::kind::post),
                  (std::vector<std::string>{c.line, "255 3.14159 1 7"}))
            << c.what << ": the next line starts with the default formatting";
    }
}

TEST_F(Logger, EachThreadFormatsItsOwnLine) {
    ::testing::internal::CaptureStdout();
    // Hex is set here and the line left open. The timer's 255 must still come out in decimal, and
    // its line appears first because it ends first.
    object().cout << std::hex << std::showbase << "main: ";
    orvel_host::run_on(orvel_host::thread::timer, [&] { object().cout << "timer: " << 255 << endl; });
    // The open line has kept its settings while the other thread wrote, so this 255 comes out as
    // 0xff.
    object().cout << 255 << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "timer: 255\nmain: 0xff\n");
}

// Runs `work` on a thread of its own and waits a while for it. A logger that locks itself again
// from within its post hangs that thread for good; the test then fails and ends its program
// rather than hanging.
void run_failing_on_hang(const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The worker uses done and work by reference, so this function may return only after joining
    // it.
    std::thread worker{[&] {
        work();
        done.set_value();
    }};
    if (finished.wait_for(std::chrono::seconds{10}) == std::future_status::ready) {
        worker.join();
        return;
    }
    ADD_FAILURE() << "writing to the logger from within its own console post hung";
    // _Exit does not flush the streams, so without this the failure message could be lost.
    std::fflush(stdout);
    // Returning is not possible while the worker hangs: destroying a thread that was not joined
    // ends the program through std::terminate, and joining would wait forever.
    std::_Exit(EXIT_FAILURE);
}

TEST_F(Logger, AConsoleThatWritesBackFromThePostBeginsANewLine) {
    bool answered = false; // written back once only, so a logger that posts the answer again cannot loop
    orvel_host::observe_console([&](const orvel_host::console_line& line) {
        // exchange sets the flag before the answer is written, so the observer call caused by the
        // answer itself already finds it true and writes nothing.
        if (!std::exchange(answered, true))
            object().cerr << "seen: " << line.text << endl;
    });
    ::testing::internal::CaptureStderr();
    run_failing_on_hang([&] { object().cerr << "list size must be 2" << endl; });
    // The first line is echoed before it is posted, so the answer written during the post comes
    // second.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "list size must be 2\nseen: list size must be 2\n");
    EXPECT_EQ(console_errors(), (std::vector<std::string>{"list size must be 2", "seen: list size must be 2"}));
}

TEST_F(Logger, AnInitialisedObjectPostsWhileNoApplicationIsBound) {
    // Leaves the name without an object, which is how these tests present a host whose application
    // is not there.
    orvel_host::bind("orvel", nullptr);
    ::testing::internal::CaptureStderr();
    object().cerr << "still shown" << endl;
    ::testing::internal::GetCapturedStderr();
    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line still belongs to the box: an object made by the host posts without the application
    // being looked up.
    EXPECT_EQ(lines[0].owner, box);
    EXPECT_EQ(lines[0].text, "still shown");
}

TEST_F(Logger, APrototypePostsWithoutAnOwnerOnlyWhileTheApplicationIsBound) {
    prototype<logger_probe> unmade;
    ::testing::internal::CaptureStderr();
    // The prototype has no box to name as owner, so the line is posted with a null owner while the
    // application is bound.
    unmade->cerr << "while running" << endl;
    orvel_host::bind("orvel", nullptr);
    // Same object and same call, but after unbinding the line reaches standard error only, so the
    // console keeps one line.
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
    // No endl, so the line stays open with the timer thread after this call returns.
    orvel_host::run_on(orvel_host::thread::timer, [&] { object().cout << "timer: begun, "; });
    object().cout << "main: whole" << endl;
    // Back on the timer thread, the text joins the line begun there earlier. The main thread's
    // endl in between sent out only its own line.
    orvel_host::run_on(orvel_host::thread::timer, [&] { object().cout << "ended" << endl; });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "main: whole\ntimer: begun, ended\n");
    EXPECT_EQ(console_texts(orvel_host::console_line::kind::post),
              (std::vector<std::string>{"main: whole", "timer: begun, ended"}));
}

TEST_F(Logger, LinesFromSeveralThreadsAtOnceNeverMix) {
    constexpr int writers = 4;
    constexpr int lines_each = 500;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([this, w] {
            for (int i = 0; i < lines_each; ++i) {
                // Each line is built in two or three separate statements, which gives the other
                // writers room to get in between.
                object().cout << "writer " << w << " line " << i;
                // Odd writers switch to hex in the middle of a line, so formatting that leaked
                // between threads would show up in the value.
                if (w % 2 == 1)
                    object().cout << std::hex << std::showbase;
                object().cout << " value " << 255 << " end" << endl;
            }
        });
    for (std::thread& t : threads)
        t.join();
    const std::vector<std::string> echoed = split_lines(::testing::internal::GetCapturedStdout());

    // Has to match a line from end to end, so a fragment of another writer's line anywhere in it
    // fails.
    const std::regex whole{"writer ([0-9]+) line ([0-9]+) value (255|0xff) end"};
    for (const auto& [source, lines] : {std::pair{"console", console_texts(orvel_host::console_line::kind::post)},
                                        std::pair{"standard output", echoed}}) {
        ASSERT_EQ(lines.size(), std::size_t{writers} * lines_each) << source;
        // A writer not seen yet starts at 0, since the map creates missing entries with that
        // value. Lines of different writers may alternate freely, but each writer's numbers must
        // rise by one without gaps.
        std::map<int, int> next_line;
        for (const std::string& line : lines) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, whole)) << source << ": " << line;
            const int writer = std::stoi(match[1]);
            EXPECT_EQ(std::stoi(match[2]), next_line[writer]++) << source << ": each writer's lines in order";
            EXPECT_EQ(match[3].str(), writer % 2 == 1 ? "0xff" : "255") << source << ": each writer's own formatting";
        }
    }
}

} // namespace
} // namespace qnw::kelm
