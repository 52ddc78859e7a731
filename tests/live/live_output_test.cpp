// The live output under overload: what does not fit waits and leaves first in the next cycle,
// note-offs before anything else, a note-off of a note the synthesizer has is never dropped,
// and silence() ends exactly what sounds.

#include "keyboard/live_output.h"

#include "live_cycle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace zor::testing {
namespace {

using zor::keyboard::live_output;

wire_event note_on(std::uint32_t frame, int channel, int note, int velocity = 100) {
    return {frame,
            {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
             static_cast<std::uint8_t>(velocity)}};
}
wire_event note_off(std::uint32_t frame, int channel, int note) {
    return {frame, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 0}};
}
wire_event controller(std::uint32_t frame, int channel, int number, int value) {
    return {frame,
            {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(number),
             static_cast<std::uint8_t>(value)}};
}

// One cycle: what waits, then the events; what the buffer got.
template <class Output>
std::vector<wire_event> play_cycle(live_output& live, Output& out, const std::vector<wire_event>& events = {}) {
    out.clear();
    live.begin(out);
    for (const wire_event& e : events)
        live.write(e.frame, e.bytes.data(), e.bytes.size());
    return out.events();
}

// Empty cycles until nothing waits; everything they wrote.
template <class Output>
std::vector<wire_event> drain(live_output& live, Output& out) {
    std::vector<wire_event> written;
    for (int cycle = 0; cycle < 100000 && !live.idle(); ++cycle)
        for (wire_event& e : play_cycle(live, out))
            written.push_back(std::move(e));
    return written;
}

// A JACK buffer of a number of bytes: a large event can be refused where a small one still fits.
class byte_room_output final : public zor::keyboard::midi_output {
public:
    explicit byte_room_output(std::size_t room) : room_(room) {}
    std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept override {
        if (used_ + size > room_)
            return nullptr;
        used_ += size;
        events_.push_back({frame, std::vector<std::uint8_t>(size)});
        return events_.back().bytes.data();
    }
    std::vector<wire_event> events() const { return events_; }
    void clear() {
        events_.clear();
        used_ = 0;
    }

private:
    std::size_t room_;
    std::size_t used_ = 0;
    std::vector<wire_event> events_;
};

// What a synthesizer makes of the wire: the notes sounding, the pedals down, the All Notes Off
// each channel got.
struct synthesizer {
    std::set<std::pair<int, int>> sounding;
    std::set<int> pedal_down;
    std::array<int, 16> all_notes_off{};

    void hear(const std::vector<wire_event>& events) {
        for (const wire_event& e : events) {
            const int type = e.bytes[0] & 0xF0;
            const int channel = e.bytes[0] & 0x0F;
            if (type == 0x90 && e.bytes[2] != 0)
                sounding.insert({channel, e.bytes[1]});
            else if (type == 0x80 || type == 0x90)
                sounding.erase({channel, e.bytes[1]});
            else if (type == 0xB0 && e.bytes[1] == 64 && e.bytes[2] >= 64)
                pedal_down.insert(channel);
            else if (type == 0xB0 && e.bytes[1] == 64)
                pedal_down.erase(channel);
            else if (type == 0xB0 && e.bytes[1] == 123)
                ++all_notes_off[static_cast<std::size_t>(channel)];
        }
    }
};

TEST(LiveOutput, WhatDoesNotFitLeavesFirstNextCycleNoteOffsBeforeTheRest) {
    live_output live;
    cycle_output<3> out;
    const wire_event velocity_zero_off = {6, {0x90, 62, 0}};
    EXPECT_EQ(play_cycle(live, out,
                         {note_on(1, 0, 60), note_on(2, 0, 62), controller(3, 0, 1, 5), note_off(4, 0, 60),
                          note_on(5, 0, 64), velocity_zero_off, controller(7, 0, 7, 100)}),
              (std::vector<wire_event>{note_on(1, 0, 60), note_on(2, 0, 62), controller(3, 0, 1, 5)}));
    EXPECT_FALSE(live.idle());

    // The note-offs jump the note-on before them; what does not fit still waits, and this
    // cycle's event waits behind it.
    EXPECT_EQ(play_cycle(live, out, {note_on(2, 1, 70)}),
              (std::vector<wire_event>{note_off(0, 0, 60), {0, {0x90, 62, 0}}, note_on(0, 0, 64)}));
    EXPECT_EQ(play_cycle(live, out, {note_on(1, 1, 72)}),
              (std::vector<wire_event>{controller(0, 0, 7, 100), note_on(0, 1, 70), note_on(1, 1, 72)}));
    EXPECT_TRUE(live.idle());
    EXPECT_EQ(live.late(), 5u);
    EXPECT_EQ(live.dropped(), 0u);
}

TEST(LiveOutput, ANoteOffNeverJumpsANoteOnOfItsOwnNote) {
    live_output live;
    cycle_output<1> one;
    EXPECT_EQ(play_cycle(live, one, {note_on(1, 3, 60), note_on(2, 3, 60, 90), note_off(3, 3, 60)}).size(), 1u);
    cycle_output<4> four;
    EXPECT_EQ(play_cycle(live, four), (std::vector<wire_event>{note_on(0, 3, 60, 90), note_off(0, 3, 60)}));
}

TEST(LiveOutput, LaterEventsWaitBehindOneThatWaitsAndWhatNeverFitsIsDropped) {
    live_output live;
    byte_room_output out(8);
    const wire_event sysex = {2, {0xF0, 1, 2, 3, 4, 0xF7}};
    // The controller would fit beside the note, but the larger event before it did not.
    EXPECT_EQ(play_cycle(live, out, {note_on(1, 0, 60), sysex, controller(3, 0, 1, 9)}),
              (std::vector<wire_event>{note_on(1, 0, 60)}));
    EXPECT_EQ(play_cycle(live, out), (std::vector<wire_event>{{0, sysex.bytes}})); // and the controller waits on
    EXPECT_EQ(play_cycle(live, out), (std::vector<wire_event>{controller(0, 0, 1, 9)}));

    // Larger than an empty buffer: dropped, whether it comes first in a cycle or has waited.
    const wire_event too_large = {1, std::vector<std::uint8_t>(9, 0xF7)};
    EXPECT_EQ(play_cycle(live, out, {too_large, note_off(2, 0, 60)}), (std::vector<wire_event>{note_off(2, 0, 60)}));
    EXPECT_EQ(play_cycle(live, out, {note_on(1, 0, 62), controller(1, 0, 7, 1), too_large, controller(2, 0, 1, 2)}),
              (std::vector<wire_event>{note_on(1, 0, 62), controller(1, 0, 7, 1)}));
    EXPECT_EQ(play_cycle(live, out), (std::vector<wire_event>{controller(0, 0, 1, 2)}));
    EXPECT_TRUE(live.idle());
    EXPECT_EQ(live.dropped(), 2u);
    EXPECT_EQ(live.late(), 4u);
}

// Far more than the buffer and the waiting storage hold: chords struck, re-struck and released,
// controllers and the pedal between them, on every channel, into 16 events a cycle.
class LiveOutputFlood : public ::testing::Test {
protected:
    void flood() {
        for (int cycle = 0; cycle < 40; ++cycle) {
            std::vector<wire_event> events;
            for (std::uint32_t frame = 1; frame <= 500; ++frame)
                events.push_back(next_event(frame));
            sent += events.size();
            hear(play_cycle(*live, out, events));
        }
    }

    void hear(const std::vector<wire_event>& events) {
        synth.hear(events);
        delivered += events.size();
        for (const wire_event& e : events)
            late += e.frame == 0; // the cycles' own events are at frame 1 or later
    }

    std::unique_ptr<live_output> live = std::make_unique<live_output>();
    cycle_output<16> out;
    synthesizer synth;
    std::set<std::pair<int, int>> held;
    std::size_t sent = 0;
    std::size_t delivered = 0;
    std::size_t late = 0;

private:
    wire_event next_event(std::uint32_t frame) {
        const int channel = static_cast<int>(random() % 16);
        const int note = static_cast<int>(36 + random() % 48);
        const unsigned what = random() % 10;
        if (what < 4) {
            held.insert({channel, note});
            return note_on(frame, channel, note, static_cast<int>(1 + random() % 127));
        }
        if (what < 8 && !held.empty()) {
            auto key = held.begin();
            std::advance(key, static_cast<long>(random() % held.size()));
            wire_event release = note_off(frame, key->first, key->second);
            held.erase(key);
            return release;
        }
        return controller(frame, channel, what == 8 ? 64 : 1, static_cast<int>(random() % 128));
    }

    std::mt19937 random{24};
};

TEST_F(LiveOutputFlood, EveryReceivedNoteEndsAndTheCountsAddUp) {
    flood();
    std::vector<wire_event> releases;
    for (const auto& [channel, note] : held)
        releases.push_back(note_off(1, channel, note));
    sent += releases.size();
    hear(play_cycle(*live, out, releases));
    hear(drain(*live, out));

    EXPECT_TRUE(live->idle());
    EXPECT_TRUE(synth.sounding.empty()) << synth.sounding.size() << " notes still sound";
    EXPECT_GT(live->dropped(), 0u) << "the waiting storage never filled";
    EXPECT_EQ(delivered + live->dropped(), sent);
    EXPECT_EQ(live->late(), late);
}

// Stopping with the waiting storage full: silence() loses nothing of its own.
TEST_F(LiveOutputFlood, SilenceAtItsPeakEndsEverything) {
    flood();
    const std::size_t dropped = live->dropped();
    live->silence(0xFFFF);
    EXPECT_EQ(live->dropped(), dropped);
    hear(drain(*live, out));

    EXPECT_TRUE(synth.sounding.empty()) << synth.sounding.size() << " notes still sound";
    EXPECT_TRUE(synth.pedal_down.empty());
    std::array<int, 16> once;
    once.fill(1);
    EXPECT_EQ(synth.all_notes_off, once);
}

// The waiting storage filled to its last byte, with every pedal down, then a cycle's room freed:
// a note-on admitted there still leaves room for its note-off and for the whole of silence().
TEST(LiveOutput, SilenceIsWholeAtTheEdgeOfAFullStore) {
    auto live = std::make_unique<live_output>();
    cycle_output<1> out;
    synthesizer synth;
    std::vector<wire_event> events;
    for (int channel = 0; channel < 16; ++channel)
        events.push_back(controller(1, channel, 64, 127));
    synth.hear(play_cycle(*live, out, events));
    const wire_event modulation = controller(2, 0, 1, 1);
    while (live->dropped() == 0 && live->late() < live_output::waiting_capacity)
        live->write(modulation.frame, modulation.bytes.data(), modulation.bytes.size());
    ASSERT_EQ(live->dropped(), 1u);

    synth.hear(play_cycle(*live, out, {note_on(1, 0, 60)}));
    live->silence(0xFFFF);
    synth.hear(drain(*live, out));
    EXPECT_TRUE(synth.sounding.empty());
    EXPECT_TRUE(synth.pedal_down.empty());
    std::array<int, 16> once;
    once.fill(1);
    EXPECT_EQ(synth.all_notes_off, once);
}

TEST(LiveOutput, SilenceEndsExactlyWhatSoundsLiftsThePedalAndSendsAllNotesOff) {
    const std::vector<wire_event> played = {note_on(1, 0, 60),         note_on(2, 0, 64), note_off(3, 0, 60),
                                            controller(4, 0, 64, 127), note_on(5, 2, 50), controller(6, 3, 64, 127),
                                            controller(7, 3, 64, 0),   note_on(8, 5, 70), controller(9, 2, 64, 63)};
    const std::uint16_t channels = 1u << 0 | 1u << 2 | 1u << 3;

    // With room, in the same cycle at its last frame.
    live_output live;
    cycle_output<32> out;
    out.clear();
    live.begin(out);
    for (const wire_event& e : played)
        live.write(e.frame, e.bytes.data(), e.bytes.size());
    live.silence(channels);
    std::vector<wire_event> expected = played;
    for (const wire_event& e : {note_off(9, 0, 64), controller(9, 0, 64, 0), controller(9, 0, 123, 0),
                                note_off(9, 2, 50), controller(9, 2, 123, 0), controller(9, 3, 123, 0)})
        expected.push_back(e);
    EXPECT_EQ(out.events(), expected);
    EXPECT_TRUE(live.idle());

    // Without, over the cycles it takes, everything still ends and nothing is dropped.
    live_output crowded;
    cycle_output<2> two;
    synthesizer synth;
    synth.hear(play_cycle(crowded, two, played));
    crowded.silence(channels);
    synth.hear(drain(crowded, two));
    EXPECT_EQ(synth.sounding, (std::set<std::pair<int, int>>{{5, 70}}));
    EXPECT_TRUE(synth.pedal_down.empty());
    EXPECT_EQ(synth.all_notes_off, (std::array<int, 16>{1, 0, 1, 1}));
    EXPECT_EQ(crowded.dropped(), 0u);
}

} // namespace
} // namespace zor::testing
