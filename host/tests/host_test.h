#pragma once

// The fixture of the host tests: the test's thread is the host's main thread, and every test
// starts from, and leaves, an empty patch.

#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class host_test : public ::testing::Test {
protected:
    void SetUp() override {
        orvel_host::start();
        orvel_host::reset();
    }
    void TearDown() override { orvel_host::reset(); }

    // The texts of the console's error lines.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& line : orvel_host::console_lines())
            if (line.kind == orvel_host::console_line::kind::error)
                out.push_back(line.text);
        return out;
    }
};
