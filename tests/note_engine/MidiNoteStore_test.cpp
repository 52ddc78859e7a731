#include "MidiNoteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace zor {
namespace {

std::vector<MidiNote> notes(std::initializer_list<MidiNote> list) {
    return list;
}

void play(MidiNoteStore& store, std::initializer_list<MidiNote> events) {
    for (const MidiNote& event : events)
        store.updateNote(event);
}

TEST(MidiNote, DefaultIsNoteMinusOneVelocityZero) {
    const MidiNote n;
    EXPECT_EQ(n.note, -1);
    EXPECT_EQ(n.velocity, 0);
}

TEST(MidiNote, OrderIgnoresVelocityEqualityDoesNot) {
    EXPECT_TRUE((MidiNote{59, 100} < MidiNote{60, 1}));
    EXPECT_FALSE((MidiNote{60, 1} < MidiNote{60, 100}));
    EXPECT_FALSE((MidiNote{60, 100} < MidiNote{60, 1}));
    EXPECT_NE((MidiNote{60, 1}), (MidiNote{60, 100}));
    EXPECT_EQ((MidiNote{60, 1}), (MidiNote{60, 1}));
}

TEST(MidiNoteStore, KeepsNoteOrderAndArrivalOrder) {
    MidiNoteStore store;
    play(store, {{64, 90}, {60, 100}, {62, 80}});
    EXPECT_EQ(store.sortedNotes(), notes({{60, 100}, {62, 80}, {64, 90}}));
    EXPECT_EQ(store.arrivalNotes(), notes({{64, 90}, {60, 100}, {62, 80}}));
    EXPECT_EQ(store.lowest(), (MidiNote{60, 100}));
    EXPECT_EQ(store.highest(), (MidiNote{64, 90}));
    EXPECT_EQ(store.latest(), (MidiNote{62, 80}));
}

TEST(MidiNoteStore, ZeroAndNegativeVelocityBothRelease) {
    for (const std::int32_t off_velocity : {0, -1, -100}) {
        MidiNoteStore store;
        play(store, {{60, 100}, {62, 100}, {60, off_velocity}});
        EXPECT_EQ(store.sortedNotes(), notes({{62, 100}})) << "velocity " << off_velocity;
        EXPECT_EQ(store.arrivalNotes(), notes({{62, 100}})) << "velocity " << off_velocity;
    }
}

TEST(MidiNoteStore, ReleasingANoteNotHeldChangesNothing) {
    MidiNoteStore store;
    play(store, {{60, 0}});
    EXPECT_TRUE(store.empty());
    play(store, {{64, 90}, {60, 100}, {61, 0}});
    EXPECT_EQ(store.sortedNotes(), notes({{60, 100}, {64, 90}}));
    EXPECT_EQ(store.arrivalNotes(), notes({{64, 90}, {60, 100}}));
}

TEST(MidiNoteStore, EqualNotesStayInArrivalOrderAndTheOldestIsReleased) {
    MidiNoteStore store;
    play(store, {{60, 100}, {60, 50}});
    EXPECT_EQ(store.sortedNotes(), notes({{60, 100}, {60, 50}}));

    play(store, {{60, 7}}); // a note-on, not a release: a third entry after the others
    EXPECT_EQ(store.sortedNotes(), notes({{60, 100}, {60, 50}, {60, 7}}));

    play(store, {{60, 0}});
    EXPECT_EQ(store.sortedNotes(), notes({{60, 50}, {60, 7}}));
    EXPECT_EQ(store.arrivalNotes(), notes({{60, 50}, {60, 7}}));
}

TEST(MidiNoteStore, EqualNotesAmongOthersKeepArrivalOrderUpToThirtyEntries) {
    MidiNoteStore store;
    // Interleave three copies of each of ten note numbers, arriving from high to low.
    for (std::int32_t copy = 1; copy <= 3; ++copy)
        for (std::int32_t note = 69; note >= 60; --note)
            store.updateNote({note, copy});
    ASSERT_EQ(store.size(), 30u);
    for (std::size_t i = 0; i < store.size(); ++i) {
        EXPECT_EQ(store.sortedNotes()[i].note, 60 + static_cast<std::int32_t>(i / 3));
        EXPECT_EQ(store.sortedNotes()[i].velocity, static_cast<std::int32_t>(i % 3) + 1);
    }
    // A release takes the first copy out of both sequences.
    store.updateNote({65, 0});
    EXPECT_EQ(store.sortedNotes()[15], (MidiNote{65, 2}));
    const std::vector<MidiNote> arrival = store.arrivalNotes();
    EXPECT_EQ(std::count(arrival.begin(), arrival.end(), MidiNote{65, 1}), 0);
}

TEST(MidiNoteStore, AnyNoteNumberIsStoredAndOrderedAsASignedInteger) {
    MidiNoteStore store;
    play(store, {{128, 1}, {-1, 2}, {INT32_MIN, 3}, {INT32_MAX, 4}, {0, 5}});
    EXPECT_EQ(store.sortedNotes(), notes({{INT32_MIN, 3}, {-1, 2}, {0, 5}, {128, 1}, {INT32_MAX, 4}}));
    play(store, {{-1, 0}, {INT32_MIN, INT32_MIN}});
    EXPECT_EQ(store.sortedNotes(), notes({{0, 5}, {128, 1}, {INT32_MAX, 4}}));
    EXPECT_EQ(store.arrivalNotes(), notes({{128, 1}, {INT32_MAX, 4}, {0, 5}}));
}

TEST(MidiNoteStore, ClearEmptiesBothSequences) {
    MidiNoteStore store;
    play(store, {{60, 100}, {62, 100}});
    store.clear();
    EXPECT_TRUE(store.sortedNotes().empty());
    EXPECT_TRUE(store.arrivalNotes().empty());
    play(store, {{62, 1}});
    EXPECT_EQ(store.sortedNotes(), notes({{62, 1}}));
}

// The store as its orders are defined: two plain sequences, a note-on appended to both, a
// note-off erasing the first entry of its number from each, the first kept sorted by a stable
// sort.
struct DefiningSequences {
    std::vector<MidiNote> sorted;
    std::vector<MidiNote> arrival;

    void update(const MidiNote& n) {
        if (n.velocity > 0) {
            sorted.push_back(n);
            arrival.push_back(n);
            std::stable_sort(sorted.begin(), sorted.end());
            return;
        }
        for (std::vector<MidiNote>* order : {&sorted, &arrival}) {
            const auto first =
                std::find_if(order->begin(), order->end(), [&](const MidiNote& entry) { return entry.note == n.note; });
            if (first != order->end())
                order->erase(first);
        }
    }
};

// Random events on few note numbers, so that most are held several times: on the keyboard, at
// both of its edges, just off it and at the ends of the 32-bit range, where the two halves of
// the store meet. Two thirds of the events are note-ons, so over a thousand entries pile up
// between the clears.
TEST(MidiNoteStore, KeepsTheDefinedOrdersOverLongRandomStreams) {
    const std::vector<std::int32_t> numbers = {INT32_MIN, -1000, -2,  -1,  0,   1,      60,       61,
                                               126,       127,   128, 129, 500, 100000, INT32_MAX};
    std::mt19937 random{25};
    MidiNoteStore store;
    DefiningSequences expected;
    for (int event = 1; event <= 20000; ++event) {
        const std::int32_t note = numbers[random() % numbers.size()];
        const bool on = random() % 3 != 0;
        const std::int32_t velocity = on ? static_cast<std::int32_t>(1 + random() % 127) // a note-off is 0 or -1
                                         : -static_cast<std::int32_t>(random() % 2);
        store.updateNote({note, velocity});
        expected.update({note, velocity});
        ASSERT_EQ(store.size(), expected.arrival.size()) << "event " << event;
        if (!expected.arrival.empty()) {
            ASSERT_EQ(store.lowest(), expected.sorted.front()) << "event " << event;
            ASSERT_EQ(store.highest(), expected.sorted.back()) << "event " << event;
            ASSERT_EQ(store.latest(), expected.arrival.back()) << "event " << event;
        }
        if (event % 97 == 0) {
            ASSERT_EQ(store.sortedNotes(), expected.sorted) << "event " << event;
            ASSERT_EQ(store.arrivalNotes(), expected.arrival) << "event " << event;
        }
        if (event % 5000 == 0) { // and the store works on after a clear
            store.clear();
            expected = {};
        }
    }
}

} // namespace
} // namespace zor
