// A note-on that needs more room than the store has, when the room cannot be had: the failure
// reaches the caller and the store, the voice and its mutex are as they were.

#include "MonoVoice.h"

#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

namespace zor {
namespace {

struct NullSink {
    void send(std::int32_t) {}
};

constexpr auto reserved = static_cast<std::int32_t>(MidiNoteStore::reserved_notes);

TEST(NoteStoreAllocationFailure, ANoteOnWithoutRoomLeavesTheVoiceAsItWas) {
    for (const std::int32_t first : {0, 1000}) { // on the keyboard and off it
        MonoVoice voice;
        NullSink sink;
        for (std::int32_t i = 0; i < reserved; ++i)
            voice.noteEvent({first + i % 5, 1 + i}).sendTo(sink, sink);
        const std::vector<MidiNote> sorted = voice.note_store.sortedNotes();
        const std::vector<MidiNote> arrival = voice.note_store.arrivalNotes();
        const MidiNote played = voice.last_played;

        bool refused = false;
        {
            const testing::refusing_allocations refusal; // nothing in here may allocate but the store
            try {
                voice.noteEvent({first + 2, 99});
            } catch (const std::bad_alloc&) {
                refused = true;
            }
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(voice.note_store.sortedNotes(), sorted);
        EXPECT_EQ(voice.note_store.arrivalNotes(), arrival);
        EXPECT_EQ(voice.last_played, played);
        EXPECT_TRUE(voice.sounding);
        ASSERT_TRUE(voice.store_mutex.try_lock()) << "the failed event let go of the lock";
        voice.store_mutex.unlock();

        voice.noteEvent({first + 2, 99}).sendTo(sink, sink);
        EXPECT_EQ(voice.note_store.size(), MidiNoteStore::reserved_notes + 1);
        EXPECT_EQ(voice.last_played, (MidiNote{first + 2, 99}));
    }
}

} // namespace
} // namespace zor
