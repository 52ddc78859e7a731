#pragma once

// The notes that are held right now, kept in two orders.
//
// `sortedNotes` holds them by note number, `arrivalNotes` by the arrival of their note-on,
// oldest first, so the voice takes the lowest, the highest or the latest held note straight
// from an end of a sequence. A note pressed again while held is a second entry with its own
// velocity; a note-off removes the first entry of that note number from each sequence.
//
// Entries with equal note numbers stay in arrival order in `sortedNotes`: `sortedNotes` is
// sorted before every update, so a new entry only has to sink into place, as in an insertion
// sort, stopping behind entries of its own note number; a removal keeps the order. So the first
// entry of a note number is its oldest in both sequences, and a note-off removes the same entry
// from both.
//
// Storage is reserved for every key of a MIDI keyboard up front, so playing that holds each key
// at most once (as the runner plays a channel) never allocates; beyond that the sequences grow
// without limit. A failed allocation leaves the store
// as it was. The store is a plain value with no lock: its owner serialises every change.

#include "MidiNote.h"

#include <cstddef>
#include <vector>

namespace zor {

class MidiNoteStore {
public:
    // The note numbers of MIDI.
    static constexpr std::size_t reserved_notes = 128;

    MidiNoteStore();

    // Applies one note event: a note-on adds an entry, a note-off removes one.
    void updateNote(const MidiNote& n);

    // Empties both sequences at once.
    void clear() noexcept;

    const std::vector<MidiNote>& sortedNotes() const noexcept { return sorted_; }
    const std::vector<MidiNote>& arrivalNotes() const noexcept { return arrival_; }

    bool empty() const noexcept { return sorted_.empty(); }
    std::size_t size() const noexcept { return sorted_.size(); }
    const MidiNote& lowest() const noexcept { return sorted_.front(); }
    const MidiNote& highest() const noexcept { return sorted_.back(); }
    const MidiNote& latest() const noexcept { return arrival_.back(); }

private:
    std::vector<MidiNote> sorted_;
    std::vector<MidiNote> arrival_;
};

} // namespace zor
