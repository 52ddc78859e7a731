// The tests' own JACK server: one that ends instead of answering is given up at once, and what
// it said is there for the test to show.

#include "jack_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zor::testing {
namespace {

using namespace std::chrono_literals;

TEST(JackServer, OneThatDoesNotStartSaysWhy) {
    // A stand-in for a jackd that finds JACK's registry of servers full.
    const std::string program = output_base("full-registry-jackd");
    std::ofstream(program)
        << "#!/bin/sh\necho 'Too many servers already active' >&2\necho 'Failed to open server' >&2\n"
           "exit 255\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    jack_server server(program, "zor-full-registry-" + std::to_string(getpid()), output_base("full-registry"));
    EXPECT_FALSE(server.answers(60s));
    EXPECT_EQ(server.output(), "Too many servers already active\nFailed to open server\n");
}

} // namespace
} // namespace zor::testing
