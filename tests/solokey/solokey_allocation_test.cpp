// A note event through the whole host path allocates nothing once the store holds its notes:
// an upstream box's outlets, the host's delivery, the dispatcher, the number handler, the store,
// the selection and the outlets, with an outlet observer listening.

#include "allocation_counter.h"
#include "solokey_fixture.h"
#include "upstream_box.h"

namespace zor::testing {
namespace {

TEST_F(SolokeyTest, ANoteEventThroughTheHostAllocatesNothing) {
    orvel_host::t_object* upstream = upstream_box::make();
    orvel_host::t_object* box = newBox("@legatomode 1");
    orvel_host::connect(upstream, 0, box, 1);
    orvel_host::connect(upstream, 1, box, 0);
    const auto play = &upstream_box::play;
    for (std::int32_t note = 40; note < 50; ++note)
        play(note, 100);
    ASSERT_EQ(objectOf(box).voice.note_store.size(), 10u);

    recorder.reset(); // it stores what it sees; this observer only counts
    std::size_t sent = 0;
    orvel_host::observe_outlets([&sent](const orvel_host::sent_value&) { ++sent; });

    const std::size_t before = allocations();
    for (int round = 0; round < 500; ++round) {
        play(60, 90);
        play(60, 0);
    }
    EXPECT_EQ(allocations() - before, 0u);
    // Per event the upstream box sends two values and the solokey a full overlap transition.
    EXPECT_EQ(sent, 500u * 2u * (2u + 4u));
    orvel_host::observe_outlets(nullptr);
}

} // namespace
} // namespace zor::testing
