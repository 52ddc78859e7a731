// A million notes held at once through the voice, then released: every step costs the same
// however many are held, so this completes in about the time of a million single events. The
// notes are MIDI keys struck again and again, numbers off the keyboard rising or falling (the
// worst order for an unbalanced tree), and one number off the keyboard struck a million times.

#include "MonoVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace zor {
namespace {

struct LastValues {
    std::int64_t count = 0;
    std::int32_t velocity = -1;
    std::int32_t note = -1;
};

struct VelocitySink {
    LastValues& last;
    void send(std::int32_t value) {
        ++last.count;
        last.velocity = value;
    }
};

struct NoteSink {
    LastValues& last;
    void send(std::int32_t value) {
        ++last.count;
        last.note = value;
    }
};

struct HeldNumbers {
    std::string name;
    std::function<std::int32_t(std::int32_t)> number; // of the i-th note
};

std::ostream& operator<<(std::ostream& out, const HeldNumbers& numbers) {
    return out << numbers.name;
}

class LargeHeldCount : public ::testing::TestWithParam<HeldNumbers> {};

TEST_P(LargeHeldCount, AMillionNoteOnsThenTheirNoteOffsComplete) {
    constexpr std::int32_t count = 1000000;
    const auto& number = GetParam().number;
    MonoVoice voice;
    LastValues last;
    VelocitySink velocity{last};
    NoteSink note{last};

    for (std::int32_t i = 0; i < count; ++i)
        voice.noteEvent({number(i), 1 + i % 127}).sendTo(velocity, note);
    ASSERT_EQ(voice.note_store.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(voice.note_store.latest(), (MidiNote{number(count - 1), 1 + (count - 1) % 127}));
    EXPECT_EQ(voice.last_played, voice.note_store.latest());

    // Released oldest first, so the note that sounds is the last one to go.
    for (std::int32_t i = 0; i < count; ++i)
        voice.noteEvent({number(i), 0}).sendTo(velocity, note);
    EXPECT_TRUE(voice.note_store.empty());
    EXPECT_FALSE(voice.sounding);
    EXPECT_EQ(last.velocity, 0);
    EXPECT_EQ(last.note, number(count - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, LargeHeldCount,
    ::testing::Values(HeldNumbers{"KeyboardKeysAgainAndAgain", [](std::int32_t i) { return i % 128; }},
                      HeldNumbers{"RisingAboveTheKeyboard", [](std::int32_t i) { return 128 + i; }},
                      HeldNumbers{"FallingBelowTheKeyboard", [](std::int32_t i) { return -1 - i; }},
                      HeldNumbers{"OneNumberOffTheKeyboard", [](std::int32_t) { return 1000; }}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zor
