// One process cycle with a full buffer of events through the live path allocates nothing: the
// chains of sixteen channels (a velocity box, a note-number box and a second note box after the
// first), their outlets, the note messages and what passes through.

#include "live_cycle.h"

#include "allocation_counter.h"
#include "chain/box_text.h"
#include "chain/chain_boxes.h"
#include "chain/host_watch.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

namespace zor::testing {
namespace {

TEST(LiveAllocation, AFullCycleAllocatesNothing) {
    orvel_host::start();
    orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    const orvel_runner::host_watch watch(nullptr, nullptr);
    const orvel_runner::box_text chain = orvel_runner::read_box_text(
        "zor.solokey @legatomode 1 | zor.velocurve @curve 0.5 | note:zor.transpose @semitones 12 | zor.solokey "
        "@legatomode 1");
    std::array<orvel_runner::chain_links, orvel_runner::midi_channel_count> chains;
    for (orvel_runner::chain_links& links : chains)
        links = orvel_runner::make_chain(chain, orvel_runner::new_box_of);
    orvel_runner::live_patch patch(chains);

    // Three-note chords struck over each other and released on every channel, a controller
    // between them: more events than the output holds, so the full buffer's path is taken too.
    std::vector<wire_event> events = chord_flood(2000, 1, 64);
    const cycle_input in(std::move(events));
    auto out = std::make_unique<cycle_output<128>>();
    patch.process(in, *out); // the first notes in each box's store
    out->clear();

    const std::size_t before = allocations();
    patch.process(in, *out);
    const std::size_t after_cycle = allocations();
    patch.request_clear();
    // The last cycle clears; what waits takes a few more.
    const cycle_input nothing({});
    for (int cycle = 0; cycle < 100 && !patch.cleared(); ++cycle) {
        out->clear();
        patch.process(cycle == 0 ? in : nothing, *out);
    }
    EXPECT_EQ(after_cycle - before, 0u);
    EXPECT_EQ(allocations() - after_cycle, 0u) << "the last cycles, which clear";
    EXPECT_TRUE(patch.cleared());
    EXPECT_GT(patch.late(), 0u);
    orvel_host::reset();
}

} // namespace
} // namespace zor::testing
