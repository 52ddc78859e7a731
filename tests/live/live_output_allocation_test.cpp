// The live output under overload allocates nothing: events waiting, the waiting storage full,
// what it drops, and the silence at the end.

#include "keyboard/live_output.h"
#include "live_cycle.h"

#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>

namespace zor::testing {
namespace {

TEST(LiveOutputAllocation, AFloodAndTheSilenceAfterItAllocateNothing) {
    // Chords struck and released on every channel with a controller between them, far more
    // than the buffer and the waiting storage hold.
    std::vector<wire_event> events = chord_flood(2000, 64, 127);
    auto live = std::make_unique<zor::keyboard::live_output>();
    auto out = std::make_unique<cycle_output<16>>();

    const std::size_t before = allocations();
    for (int cycle = 0; cycle < 40; ++cycle) {
        out->clear();
        live->begin(*out);
        for (const wire_event& e : events)
            live->write(e.frame, e.bytes.data(), e.bytes.size());
    }
    live->silence(0xFFFF);
    for (int cycle = 0; cycle < 100000 && !live->idle(); ++cycle) {
        out->clear();
        live->begin(*out);
    }
    EXPECT_EQ(allocations() - before, 0u);
    EXPECT_TRUE(live->idle());
    EXPECT_GT(live->dropped(), 0u);
}

} // namespace
} // namespace zor::testing
