#pragma once

// The invariants of a held-note store, for tests that cannot know what it holds (several
// threads at once, fuzzed input): both sequences hold the same entries, every entry is a
// note-on's, and sortedNotes is arrivalNotes sorted by note number with equal note numbers in
// arrival order; the size and the three ends the voice reads agree with them. Entries are
// compared with their velocities, so the first entry of a note number must be the same note in
// both sequences.

#include "MidiNoteStore.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zor::testing {

inline std::string notesText(const std::vector<MidiNote>& notes) {
    std::string text;
    for (const MidiNote& n : notes)
        text += std::to_string(n.note) + '/' + std::to_string(n.velocity) + ' ';
    return text;
}

// What is wrong with the store; empty when it is whole.
inline std::string storeFault(const MidiNoteStore& store) {
    const std::vector<MidiNote> arrival = store.arrivalNotes();
    const std::vector<MidiNote> sorted = store.sortedNotes();
    std::vector<MidiNote> by_number = arrival;
    std::stable_sort(by_number.begin(), by_number.end());
    if (sorted != by_number)
        return "sortedNotes " + notesText(sorted) + "is not arrivalNotes " + notesText(arrival) +
               "sorted by note number";
    if (store.size() != arrival.size())
        return "size " + std::to_string(store.size()) + " of " + notesText(arrival);
    if (!arrival.empty() &&
        (store.lowest() != sorted.front() || store.highest() != sorted.back() || store.latest() != arrival.back()))
        return "lowest, highest or latest is not an end of its order: " + notesText(sorted);
    for (const MidiNote& n : arrival)
        if (n.velocity <= 0)
            return "a held entry with velocity " + std::to_string(n.velocity) + ": " + notesText(arrival);
    return {};
}

} // namespace zor::testing
