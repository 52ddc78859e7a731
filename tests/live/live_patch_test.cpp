// The live path without an audio server: a cycle of events through the boxes of the rendered
// channels, what passes through, what a full output buffer drops, and the last cycle's clear.

#include "live_cycle.h"

#include "chain/box_text.h"
#include "chain/chain_boxes.h"
#include "chain/channel_box.h"
#include "chain/host_watch.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

namespace zor::testing {
namespace {

using orvel_runner::live_patch;

class LivePatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvel_host::start(); }
    void SetUp() override {
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
        watch_.emplace(nullptr, nullptr);
    }
    void TearDown() override {
        patch_.reset();
        watch_.reset();
        orvel_host::reset();
    }

    // A patch whose channel 1 plays through a box of that text, or a chain of them; the other
    // channels pass through.
    live_patch& patch(const std::string& text = "zor.solokey") {
        std::array<orvel_runner::chain_links, orvel_runner::midi_channel_count> chains;
        chains[0] = orvel_runner::make_chain(orvel_runner::read_box_text(text), orvel_runner::new_box_of);
        patch_.emplace(chains);
        return *patch_;
    }

    std::optional<orvel_runner::host_watch> watch_;
    std::optional<live_patch> patch_;
};

TEST_F(LivePatch, NoteEventsLeaveAtTheirFrameAndEverythingElsePassesInOrder) {
    live_patch& p = patch("zor.solokey @legatomode 1");
    const cycle_input in({{0, {0x90, 60, 100}},
                          {0, {0xB0, 7, 100}},
                          {10, {0x90, 64, 90}},
                          {12, {0x91, 40, 80}}, // channel 2 has no box
                          {20, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                          {30, {0x80, 64, 64}}}); // back to 60, with the velocity it was struck with
    cycle_output<64> out;
    p.process(in, out);
    const std::vector<wire_event> expected{{0, {0x90, 60, 100}},  {0, {0xB0, 7, 100}},
                                           {10, {0x90, 64, 90}},  {10, {0x80, 60, 0}},
                                           {12, {0x91, 40, 80}},  {20, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                                           {30, {0x90, 60, 100}}, {30, {0x80, 64, 64}}};
    EXPECT_EQ(out.events(), expected);
    EXPECT_EQ(p.dropped(), 0u);
}

// A later box gets what its shape (and its text) says: a velocity box the velocity of each
// note-on, a note-number box the number of each note-on, whose note-off follows it; note-offs
// never pass through a velocity box, so none becomes a note-on. The key's release velocity stays
// with its note-off however far the note moved.
TEST_F(LivePatch, EachLaterBoxOfAChainGetsWhatItsShapeAndItsTextSay) {
    struct chained {
        const char* box;
        std::vector<wire_event> out;
    };
    const chained cases[] = {
        {"zor.solokey", {{3, {0x90, 60, 100}}, {9, {0x80, 60, 64}}}},
        {"zor.solokey | zor.velocurve @mode 1 @fixed 33", {{3, {0x90, 60, 33}}, {9, {0x80, 60, 64}}}},
        {"zor.solokey | zor.transpose @semitones 12", {{3, {0x90, 60, 112}}, {9, {0x80, 60, 64}}}},
        {"zor.solokey | zor.transpose @semitones -100", {}}, // velocity 0: no note
        {"zor.solokey | note:zor.transpose @semitones 12", {{3, {0x90, 72, 100}}, {9, {0x80, 72, 64}}}},
        {"zor.solokey|note:zor.transpose @semitones 12|zor.transpose @semitones 1|note:zor.transpose @semitones -24",
         {{3, {0x90, 48, 101}}, {9, {0x80, 48, 64}}}},
        {"zor.solokey | zor.solokey @legatomode 1", {{3, {0x90, 60, 100}}, {9, {0x80, 60, 64}}}},
    };
    for (const chained& c : cases) {
        SCOPED_TRACE(c.box);
        live_patch& p = patch(c.box);
        cycle_output<16> out;
        p.process(cycle_input({{3, {0x90, 60, 100}}, {9, {0x80, 60, 64}}}), out);
        EXPECT_EQ(out.events(), c.out);
        EXPECT_FALSE(p.channel(0)->fault());
    }
}

// What a note-number box made of a note-on is remembered: its note-off goes there, whatever the
// box would make of it now, and so does the last cycle's clear.
TEST_F(LivePatch, ANoteNumberBoxsNoteOffGoesWhereItsNoteOnWent) {
    live_patch& p = patch("zor.solokey @legatomode 1 | note:zor.transpose @semitones 12");
    orvel_host::t_object* transposer = orvel_host::boxes().back();
    cycle_output<16> out;
    p.process(cycle_input({{0, {0x90, 60, 100}}}), out);
    ASSERT_EQ(orvel_host::set_attribute(transposer, "semitones", {orvel_host::make_int(7)}), 0);
    p.process(cycle_input({{0, {0x80, 60, 0}}, {5, {0x90, 62, 90}}, {9, {0x90, 64, 80}}}), out);
    p.request_clear();
    p.process(cycle_input({}), out);
    EXPECT_EQ(out.events(), (std::vector<wire_event>{{0, {0x90, 72, 100}},
                                                     {0, {0x80, 72, 0}},
                                                     {5, {0x90, 69, 90}},
                                                     {9, {0x90, 71, 80}},
                                                     {9, {0x80, 69, 0}},
                                                     {0, {0x80, 71, 0}},
                                                     {0, {0xB0, 123, 0}}}));
}

TEST_F(LivePatch, ANoteNumberAStageMakesThatIsNoDataByteIsTheFault) {
    live_patch& p = patch("zor.solokey | note:zor.transpose @semitones 100");
    cycle_output<16> out;
    p.process(cycle_input({{3, {0x90, 60, 100}}, {9, {0x80, 60, 0}}}), out);
    EXPECT_EQ(out.count(), 0u);
    ASSERT_TRUE(p.channel(0)->fault());
    EXPECT_EQ(p.channel(0)->fault()->text(), "sent note 160, which is not between 0 and 127");
}

TEST_F(LivePatch, WhatAFullOutputBufferCannotHoldLeavesFirstInTheNextCycle) {
    live_patch& p = patch();
    std::vector<wire_event> events;
    for (std::uint32_t i = 0; i < 6; ++i)
        events.push_back({i, {0xB0, 1, static_cast<std::uint8_t>(i)}});
    cycle_output<4> out;
    p.process(cycle_input(events), out);
    EXPECT_EQ(out.count(), 4u);
    out.clear();
    p.process(cycle_input({{3, {0xB0, 1, 6}}}), out);
    EXPECT_EQ(out.events(), (std::vector<wire_event>{{0, {0xB0, 1, 4}}, {0, {0xB0, 1, 5}}, {3, {0xB0, 1, 6}}}));
    EXPECT_EQ(p.late(), 2u);
    EXPECT_EQ(p.dropped(), 0u);
}

TEST_F(LivePatch, TheLastCycleClearsEveryBoxAndLaterNotesOfItsChannelsStop) {
    live_patch& p = patch();
    cycle_output<16> out;
    p.process(cycle_input({{5, {0x90, 60, 100}}}), out);
    p.request_clear();
    EXPECT_FALSE(p.cleared());
    out.clear();
    p.process(cycle_input({{7, {0x90, 62, 100}}}), out);
    ASSERT_TRUE(p.cleared());
    // The note struck in the clearing cycle still plays (without overlap), then everything ends.
    // All Notes Off follows on the rendered channel.
    EXPECT_EQ(out.events(), (std::vector<wire_event>{
                                {7, {0x80, 60, 0}}, {7, {0x90, 62, 100}}, {7, {0x80, 62, 0}}, {7, {0xB0, 123, 0}}}));
    out.clear();
    p.process(cycle_input({{1, {0x90, 64, 100}}, {2, {0x91, 64, 100}}}), out);
    EXPECT_EQ(out.events(), (std::vector<wire_event>{{2, {0x91, 64, 100}}}));
}

TEST_F(LivePatch, WhatABoxSendsForAScriptLineLeavesInTheNextCycle) {
    live_patch& p = patch();
    cycle_output<16> out;
    p.process(cycle_input({{5, {0x90, 60, 100}}}), out);
    // A `clear` from the main thread: its values are queued, not collected by a cycle.
    orvel_host::t_object* box = p.channel(0)->box();
    const orvel_runner::host_watch queued([&](const orvel_host::sent_value& v) { p.queue(v); }, nullptr);
    orvel_host::send(box, 0, "clear");
    out.clear();
    p.process(cycle_input({}), out);
    EXPECT_EQ(out.events(), (std::vector<wire_event>{{0, {0x80, 60, 0}}}));
}

TEST_F(LivePatch, AValueThatIsNoDataByteIsDroppedAndKeptAsTheFault) {
    live_patch& p = patch();
    const orvel_host::sent_value wrong{p.channel(0)->box(), 0, 300};
    p.queue(wrong);
    cycle_output<16> out;
    p.process(cycle_input({}), out);
    EXPECT_EQ(out.count(), 0u);
    ASSERT_TRUE(p.channel(0)->fault());
    EXPECT_EQ(p.channel(0)->fault()->text(), "sent note 300, which is not between 0 and 127");
}

} // namespace
} // namespace zor::testing
