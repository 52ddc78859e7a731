// Playing allocates nothing while the notes held fit the store's reserved room.

#include "MonoVoice.h"
#include "allocation_counter.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

struct NullSink {
    void send(std::int32_t) {}
};

TEST(NoteEngineAllocation, PlayingWithinTheReservedRoomAllocatesNothing) {
    for (const std::int32_t legato : {0, 1, 2}) {
        for (const std::int32_t priority : {0, 1, 2}) {
            MonoVoice voice;
            voice.legato_setting = legato;
            voice.priority_setting = priority;
            NullSink sink;
            const std::size_t before = testing::allocations();
            for (int round = 0; round < 3; ++round) {
                for (std::int32_t i = 0; i < static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
                    voice.noteEvent({(i * 7) % 13, 1 + i}).sendTo(sink, sink);
                for (std::int32_t i = 0; i < static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
                    voice.noteEvent({(i * 5) % 13, 0}).sendTo(sink, sink);
                voice.clear().sendTo(sink, sink);
            }
            EXPECT_EQ(testing::allocations() - before, 0u) << "legato " << legato << ", priority " << priority;
        }
    }
}

TEST(NoteEngineAllocation, TheStoreStillGrowsBeyondItsReservedRoom) {
    MidiNoteStore store;
    const std::size_t before = testing::allocations();
    for (std::int32_t i = 0; i <= static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
        store.updateNote({i, 1});
    EXPECT_GT(testing::allocations() - before, 0u);
    EXPECT_EQ(store.size(), MidiNoteStore::reserved_notes + 1);
}

} // namespace
} // namespace zor
