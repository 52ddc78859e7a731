#pragma once

// The notes that are held right now, in two orders: by note number and by arrival.
//
// The voice takes the lowest, the highest or the latest held note, and gets each in a few
// steps. A note pressed again while held is a second entry with its own velocity. Equal note
// numbers keep their arrival order among themselves, so the first entry of a number is its
// oldest in both orders, and a note-off removes that one from both.
//
// Each entry has a slot that it keeps while it is held (HeldEntry.h), linked into a list in
// arrival order, and into the entries of its note number: a queue per number for the numbers of
// the MIDI keyboard (KeyboardNotes.h), a balanced tree for any other (OffKeyboardNotes.h). A
// note event costs a few steps on the keyboard and steps in the logarithm of the count off it,
// however many entries are held, duplicates included; entries are never scanned or moved.
// The two orders are not kept as sequences: `sortedNotes()` and `arrivalNotes()` make them, for
// inspection, off the note path.
//
// Room for 128 entries is reserved up front, so playing that holds at most that many at once
// (as the runner plays a channel: each key at most once) never allocates; beyond that the slots
// grow without limit. A failed allocation leaves the store as it was. The store is a plain
// value with no lock: its owner serialises every change.

#include "HeldEntry.h"
#include "KeyboardNotes.h"
#include "MidiNote.h"
#include "OffKeyboardNotes.h"

#include <cstddef>
#include <vector>

namespace zor {

class MidiNoteStore {
public:
    // The note numbers of MIDI.
    static constexpr std::size_t reserved_notes = 128;

    MidiNoteStore();

    // Applies one note event: a note-on adds an entry, a note-off removes the oldest entry of its
    // note number, if one is held.
    void updateNote(const MidiNote& n) {
        if (n.velocity > 0) {
            const EntryIndex entry = takeSlot(n); // the only step that can fail
            if (onKeyboard(n.note))
                keyboard_.add(slots_.data(), entry);
            else
                off_keyboard_.add(slots_.data(), entry);
            ++count_;
            return;
        }
        const EntryIndex entry = onKeyboard(n.note) ? keyboard_.removeOldest(slots_.data(), n.note)
                                                    : off_keyboard_.removeOldest(slots_.data(), n.note);
        if (entry != no_entry)
            freeSlot(entry);
    }

    // Empties the store at once.
    void clear() noexcept;

    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }

    // The first entry by note number, the last by note number and the last by arrival. Not empty.
    const MidiNote& lowest() const noexcept { return slots_[lowestEntry()].note; }
    const MidiNote& highest() const noexcept { return slots_[highestEntry()].note; }
    const MidiNote& latest() const noexcept { return slots_[slots_[arrival].older].note; }

    // The entries by note number, equal numbers in arrival order, and by arrival, oldest first.
    std::vector<MidiNote> sortedNotes() const;
    std::vector<MidiNote> arrivalNotes() const;

private:
    // The slot that closes the arrival order into a ring: its newer entry is the oldest held,
    // its older entry the newest, itself when nothing is held.
    static constexpr EntryIndex arrival = 0;

    // A slot for the note, as the newest in arrival order.
    EntryIndex takeSlot(const MidiNote& n) {
        EntryIndex entry = free_;
        if (entry != no_entry)
            free_ = slots_[entry].newer;
        else
            entry = newSlot();
        HeldEntry& slot = slots_[entry];
        const EntryIndex newest = slots_[arrival].older;
        slot.note = n;
        slot.older = newest;
        slot.newer = arrival;
        slots_[newest].newer = entry;
        slots_[arrival].older = entry;
        return entry;
    }

    // Takes the entry out of the arrival order and frees its slot.
    void freeSlot(EntryIndex entry) noexcept {
        HeldEntry& slot = slots_[entry];
        slots_[slot.older].newer = slot.newer;
        slots_[slot.newer].older = slot.older;
        slot.newer = free_;
        free_ = entry;
        --count_;
    }

    // Numbers below the keyboard come before it and numbers above it after it.
    EntryIndex lowestEntry() const noexcept {
        if (!off_keyboard_.empty()) {
            const EntryIndex off = off_keyboard_.lowest(slots_.data());
            if (keyboard_.empty() || slots_[off].note.note < 0)
                return off;
        }
        return keyboard_.lowest();
    }

    EntryIndex highestEntry() const noexcept {
        if (!off_keyboard_.empty()) {
            const EntryIndex off = off_keyboard_.highest(slots_.data());
            if (keyboard_.empty() || slots_[off].note.note >= 0)
                return off;
        }
        return keyboard_.highest();
    }

    EntryIndex newSlot(); // grows the slots by one
    void closeArrival() noexcept;

    std::vector<HeldEntry> slots_; // the arrival slot first
    EntryIndex free_ = no_entry;   // free slots, linked through `newer`
    std::size_t count_ = 0;
    KeyboardNotes keyboard_;
    OffKeyboardNotes off_keyboard_;
};

} // namespace zor
