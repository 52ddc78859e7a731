// A note-on that needs more room than the store has, when the room cannot be had: the failure
// reaches the caller and the store, the voice and its mutex are as they were. The program
// replaces the global allocator with one that can be told to refuse.

#include "MonoVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<bool> refusing{false};

void* allocate(std::size_t size) {
    if (!refusing.load(std::memory_order_relaxed))
        if (void* p = std::malloc(size == 0 ? 1 : size))
            return p;
    throw std::bad_alloc{};
}

// Refuses every allocation while it lives.
struct Refusal {
    Refusal() { refusing = true; }
    ~Refusal() { refusing = false; }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;
};

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
            const Refusal refusal; // nothing in here may allocate but the store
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
