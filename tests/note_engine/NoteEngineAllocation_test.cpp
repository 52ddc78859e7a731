// Playing allocates nothing while the notes held fit the store's reserved room, whatever their
// note numbers; beyond it the store grows.

#include "MonoVoice.h"
#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zor {
namespace {

struct NullSink {
    void send(std::int32_t) {}
};

constexpr auto reserved = static_cast<std::int32_t>(MidiNoteStore::reserved_notes);

// Note numbers that give the store's reserved room to fill: keyboard keys held several times,
// numbers off the keyboard (kept in its tree), both at once, and one number only.
struct NumberSpread {
    const char* name;
    std::int32_t first;
    std::int32_t step;
    std::int32_t modulus; // numbers are first + (i * step) % modulus
};

const std::vector<NumberSpread> spreads = {
    {"keyboard keys", 0, 7, 13},
    {"off the keyboard", 1000, 7, 13},
    {"around both edges of the keyboard", -10, 37, 160},
    {"one number", 60, 0, 1},
};

std::int32_t number(const NumberSpread& spread, std::int32_t i) {
    return spread.first + (i * spread.step) % spread.modulus;
}

TEST(NoteEngineAllocation, PlayingWithinTheReservedRoomAllocatesNothing) {
    for (const NumberSpread& spread : spreads) {
        for (const std::int32_t legato : {0, 1, 2}) {
            for (const std::int32_t priority : {0, 1, 2}) {
                MonoVoice voice;
                voice.legato_setting = legato;
                voice.priority_setting = priority;
                NullSink sink;
                const std::size_t before = testing::allocations();
                for (int round = 0; round < 3; ++round) {
                    for (std::int32_t i = 0; i < reserved; ++i)
                        voice.noteEvent({number(spread, i), 1 + i}).sendTo(sink, sink);
                    for (std::int32_t i = 0; i < reserved; ++i)
                        voice.noteEvent({number(spread, i * 5), 0}).sendTo(sink, sink);
                    voice.clear().sendTo(sink, sink);
                }
                EXPECT_EQ(testing::allocations() - before, 0u)
                    << spread.name << ", legato " << legato << ", priority " << priority;
            }
        }
    }
}

TEST(NoteEngineAllocation, TheStoreStillGrowsBeyondItsReservedRoom) {
    MidiNoteStore store;
    const std::size_t before = testing::allocations();
    for (std::int32_t i = 0; i <= reserved; ++i)
        store.updateNote({i, 1});
    EXPECT_GT(testing::allocations() - before, 0u);
    EXPECT_EQ(store.size(), MidiNoteStore::reserved_notes + 1);
}

} // namespace
} // namespace zor
