#include "MidiNoteStore.h"

#include <algorithm>

namespace zor {
namespace {

// The last step of an insertion sort: the sequence is sorted but for its newest entry, which
// moves left past every entry with a greater note number and stops behind equal ones, so equal
// notes stay in arrival order. Unlike the standard stable sort it never asks for a buffer.
void sinkNewest(std::vector<MidiNote>& notes) noexcept {
    const MidiNote newest = notes.back();
    std::size_t slot = notes.size() - 1;
    for (; slot > 0 && newest < notes[slot - 1]; --slot)
        notes[slot] = notes[slot - 1];
    notes[slot] = newest;
}

void eraseFirstOf(std::vector<MidiNote>& notes, std::int32_t note) noexcept {
    const auto found =
        std::find_if(notes.begin(), notes.end(), [note](const MidiNote& entry) { return entry.note == note; });
    if (found != notes.end())
        notes.erase(found);
}

} // namespace

MidiNoteStore::MidiNoteStore() {
    sorted_.reserve(reserved_notes);
    arrival_.reserve(reserved_notes);
}

void MidiNoteStore::updateNote(const MidiNote& n) {
    if (n.velocity > 0) {
        sorted_.push_back(n);
        try {
            arrival_.push_back(n);
        } catch (...) {
            sorted_.pop_back(); // both sequences must keep holding the same notes
            throw;
        }
        sinkNewest(sorted_);
    } else {
        // Erasing keeps the order of what remains, so nothing needs sorting.
        eraseFirstOf(sorted_, n.note);
        eraseFirstOf(arrival_, n.note);
    }
}

void MidiNoteStore::clear() noexcept {
    sorted_.clear();
    arrival_.clear();
}

} // namespace zor
