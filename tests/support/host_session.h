#pragma once

// The stand-in host around a test: started with the suite on the thread that runs the tests,
// which becomes the host's main thread, and an empty patch before and after every test. A
// suite that needs more (a search folder, a class registered once) derives from it and calls
// these first. Plus the console as a test reads it back: the texts of one kind of line.

#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel_host::testing {

class HostSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvel_host::start(); }
    void SetUp() override { orvel_host::reset(); }
    void TearDown() override { orvel_host::reset(); }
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
