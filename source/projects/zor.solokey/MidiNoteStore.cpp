/*
 * Creates, empties and grows the slot array, and follows its links to list held notes in either
 * order; slot 0 closes the arrival ring and survives a clear.
 */
#include "MidiNoteStore.h"

#include <new>

namespace zor {

MidiNoteStore::MidiNoteStore() {
    slots_.reserve(1 + reserved_notes);
    slots_.emplace_back();
    closeArrival();
}

void MidiNoteStore::clear() noexcept {
    slots_.erase(slots_.begin() + 1, slots_.end()); // keeps the room
    closeArrival();
    // The free list ran through the slots just erased.
    free_ = no_entry;
    count_ = 0;
    keyboard_.clear();
    off_keyboard_.clear();
}

void MidiNoteStore::closeArrival() noexcept {
    slots_[arrival].older = slots_[arrival].newer = arrival;
}

EntryIndex MidiNoteStore::newSlot() {
    // The highest index handed out is `no_entry` - 1, so no slot can be mistaken for the marker.
    if (slots_.size() >= no_entry)
        throw std::bad_alloc{}; // every slot index is taken
    slots_.emplace_back();
    return static_cast<EntryIndex>(slots_.size() - 1);
}

std::vector<MidiNote> MidiNoteStore::sortedNotes() const {
    std::vector<MidiNote> notes;
    notes.reserve(count_);
    const auto take = [&](EntryIndex entry) { notes.push_back(slots_[entry].note); };
    // Off-keyboard numbers lie on both sides of 0 to 127, hence two walks: 200, 60, -3 come out as
    // -3, 60, 200.
    off_keyboard_.visitInOrder(slots_.data(), [&](EntryIndex entry) {
        if (slots_[entry].note.note < 0)
            take(entry);
    });
    keyboard_.visitInOrder(slots_.data(), take);
    off_keyboard_.visitInOrder(slots_.data(), [&](EntryIndex entry) {
        if (slots_[entry].note.note >= 0)
            take(entry);
    });
    return notes;
}

std::vector<MidiNote> MidiNoteStore::arrivalNotes() const {
    std::vector<MidiNote> notes;
    notes.reserve(count_);
    // With nothing held, slot 0 links to itself and the loop ends at once.
    for (EntryIndex entry = slots_[arrival].newer; entry != arrival; entry = slots_[entry].newer)
        notes.push_back(slots_[entry].note);
    return notes;
}

} // namespace zor
