// Counts every allocation of this program, to show that playing allocates nothing while the
// notes held fit the store's reserved room.

#include "MonoVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc{};
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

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
            const long before = allocations.load();
            for (int round = 0; round < 3; ++round) {
                for (std::int32_t i = 0; i < static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
                    noteEvent(voice, {(i * 7) % 13, 1 + i}).sendTo(sink, sink);
                for (std::int32_t i = 0; i < static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
                    noteEvent(voice, {(i * 5) % 13, 0}).sendTo(sink, sink);
                clearNotes(voice).sendTo(sink, sink);
            }
            EXPECT_EQ(allocations.load() - before, 0) << "legato " << legato << ", priority " << priority;
        }
    }
}

TEST(NoteEngineAllocation, TheStoreStillGrowsBeyondItsReservedRoom) {
    MidiNoteStore store;
    const long before = allocations.load();
    for (std::int32_t i = 0; i <= static_cast<std::int32_t>(MidiNoteStore::reserved_notes); ++i)
        store.updateNote({i, 1});
    EXPECT_GT(allocations.load() - before, 0);
    EXPECT_EQ(store.size(), MidiNoteStore::reserved_notes + 1);
}

} // namespace
} // namespace zor
