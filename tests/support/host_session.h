#pragma once

// The stand-in host around a test: started with the suite on the thread that runs the tests,
// which becomes the host's main thread, and an empty patch before and after every test. A
// suite that needs more (a search folder, a class registered once) derives from it and calls
// these first. Plus the console as a test reads it back: the texts of one kind of line.

#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel_host::testing {

class HostSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvel_host::start(); }
    void SetUp() override { orvel_host::reset(); }
    void TearDown() override { orvel_host::reset(); }
};

// A host session that records, in each test, every value leaving an outlet. Emptying the patch
// forgets outlet observers, so the recorder starts after it.
class RecordingSession : public HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        recorder.emplace();
    }
    void TearDown() override {
        recorder.reset();
        HostSession::TearDown();
    }

    // A box of that class with typed arguments; a failure to make it fails the test.
    static orvel_host::t_object* newBoxOf(const std::string& class_name, const std::string& arguments) {
        orvel_host::t_object* box = orvel_host::new_box(class_name, orvel_host::parse_atoms(arguments));
        EXPECT_NE(box, nullptr) << class_name << ' ' << arguments;
        return box;
    }

    std::optional<orvel_host::outlet_recorder> recorder;
};

inline std::vector<std::string> console_texts(enum console_line::kind kind) {
    std::vector<std::string> texts;
    for (const auto& line : console_lines())
        if (line.kind == kind)
            texts.push_back(line.text);
    return texts;
}

inline std::vector<std::string> console_errors() {
    return console_texts(console_line::kind::error);
}

} // namespace orvel_host::testing
