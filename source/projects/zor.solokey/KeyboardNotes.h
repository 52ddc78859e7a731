#pragma once

// The held entries of note numbers 0 to 127, by number, at constant cost per event.
//
// Each of the 128 numbers keeps its entries in a ring in arrival order, reached through its
// newest entry: the newest links to the oldest, each other entry to the next newer one. So a
// note-on joins its ring at the newest end and a note-off leaves from the oldest, each in a few
// steps however many entries are held, and the oldest and the newest of a number are both one
// step away. A bit per number says whether it has a ring; the lowest and the highest held
// numbers are the lowest and the highest bits set, found in one instruction each.
//
// The rings live in the entries (HeldEntry.h); this class owns only the table and the bits, so
// clearing it is forgetting the bits.

#include "HeldEntry.h"

#include <array>
#include <cstdint>

namespace zor {

class KeyboardNotes {
public:
    bool empty() const noexcept { return (held_[0] | held_[1]) == 0; }

    // Puts the entry in `slots` (its note number on the keyboard) at the newest end of its ring.
    void add(HeldEntry* slots, EntryIndex entry) noexcept {
        const auto key = static_cast<std::uint32_t>(slots[entry].note.note);
        EntryIndex& newest = newest_[key];
        if (isHeld(key)) {
            slots[entry].ring.next = slots[newest].ring.next;
            slots[newest].ring.next = entry;
        } else {
            slots[entry].ring.next = entry;
            held_[key / 64] |= bit(key);
        }
        newest = entry;
    }

    // Takes the oldest entry of the note number out of its ring; `no_entry` when none is held.
    EntryIndex removeOldest(HeldEntry* slots, std::int32_t note) noexcept {
        const auto key = static_cast<std::uint32_t>(note);
        if (!isHeld(key))
            return no_entry;
        const EntryIndex newest = newest_[key];
        const EntryIndex oldest = slots[newest].ring.next;
        if (oldest == newest)
            held_[key / 64] &= ~bit(key);
        else
            slots[newest].ring.next = slots[oldest].ring.next;
        return oldest;
    }

    // The first entry by note number: the oldest of the lowest number. Not empty.
    EntryIndex lowest(const HeldEntry* slots) const noexcept {
        const std::uint32_t key = held_[0] != 0 ? lowestBit(held_[0]) : 64 + lowestBit(held_[1]);
        return slots[newest_[key]].ring.next;
    }

    // The last entry by note number: the newest of the highest number. Not empty.
    EntryIndex highest() const noexcept {
        const std::uint32_t key = held_[1] != 0 ? 64 + highestBit(held_[1]) : highestBit(held_[0]);
        return newest_[key];
    }

    // Calls `visit(entry)` for every entry, by note number, equal numbers oldest first.
    template <class Visit>
    void visitInOrder(const HeldEntry* slots, Visit&& visit) const {
        for (std::uint32_t key = 0; key < 128; ++key) {
            if (!isHeld(key))
                continue;
            const EntryIndex newest = newest_[key];
            EntryIndex entry = newest;
            do {
                entry = slots[entry].ring.next;
                visit(entry);
            } while (entry != newest);
        }
    }

    void clear() noexcept { held_ = {}; }

private:
    static constexpr std::uint64_t bit(std::uint32_t key) noexcept { return std::uint64_t{1} << (key % 64); }
    static std::uint32_t lowestBit(std::uint64_t bits) noexcept {
        return static_cast<std::uint32_t>(__builtin_ctzll(bits));
    }
    static std::uint32_t highestBit(std::uint64_t bits) noexcept {
        return 63 - static_cast<std::uint32_t>(__builtin_clzll(bits));
    }

    bool isHeld(std::uint32_t key) const noexcept { return (held_[key / 64] & bit(key)) != 0; }

    std::array<std::uint64_t, 2> held_{};
    std::array<EntryIndex, 128> newest_{}; // of each held number; stale where its bit is clear
};

} // namespace zor
