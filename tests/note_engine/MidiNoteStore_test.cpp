#include "MidiNoteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

} // namespace
} // namespace zor
