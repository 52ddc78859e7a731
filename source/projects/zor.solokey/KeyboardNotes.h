#pragma once

// The held entries of note numbers 0 to 127, by number, at constant cost per event.
//
// Each of the 128 numbers keeps its entries in a queue in arrival order: a table holds its
// oldest and its newest entry, and each entry links to the next newer one. So a note-on joins
// its queue at the newest end and a note-off leaves from the oldest, each in a step or two
// however many entries are held, and the oldest and the newest of a number are both in the
// table, so the usual note-off (of a number held once) reads nothing but the table. A bit per
// number says whether it has a queue; the lowest and the highest held numbers are the lowest
// and the highest bits set, found in one instruction each.
//
// The links live in the entries (HeldEntry.h); this class owns only the table and the bits, so
// clearing it is forgetting the bits.

#include "HeldEntry.h"

#include <array>
#include <cstdint>

namespace zor {

class KeyboardNotes {
public:
    bool empty() const noexcept { return (held_[0] | held_[1]) == 0; }

    // Puts the entry in `slots` (its note number on the keyboard) at the newest end of its queue.
    void add(HeldEntry* slots, EntryIndex entry) noexcept {
        const auto key = static_cast<std::uint32_t>(slots[entry].note.note);
        Queue& queue = queues_[key];
        if (isHeld(key)) {
            slots[queue.newest].same_number.newer = entry;
        } else {
            queue.oldest = entry;
            held_[key / 64] |= bit(key);
        }
        queue.newest = entry;
    }

    // Takes the oldest entry of the note number out of its queue; `no_entry` when none is held.
    EntryIndex removeOldest(const HeldEntry* slots, std::int32_t note) noexcept {
        const auto key = static_cast<std::uint32_t>(note);
        if (!isHeld(key))
            return no_entry;
        Queue& queue = queues_[key];
        const EntryIndex oldest = queue.oldest;
        if (oldest == queue.newest)
            held_[key / 64] &= ~bit(key);
        else
            queue.oldest = slots[oldest].same_number.newer;
        return oldest;
    }

    // The first entry by note number: the oldest of the lowest number. Not empty.
    EntryIndex lowest() const noexcept {
        const std::uint32_t key = held_[0] != 0 ? lowestBit(held_[0]) : 64 + lowestBit(held_[1]);
        return queues_[key].oldest;
    }

    // The last entry by note number: the newest of the highest number. Not empty.
    EntryIndex highest() const noexcept {
        const std::uint32_t key = held_[1] != 0 ? 64 + highestBit(held_[1]) : highestBit(held_[0]);
        return queues_[key].newest;
    }

    // Calls `visit(entry)` for every entry, by note number, equal numbers oldest first.
    template <class Visit>
    void visitInOrder(const HeldEntry* slots, Visit&& visit) const {
        for (std::uint32_t key = 0; key < 128; ++key) {
            if (!isHeld(key))
                continue;
            const Queue& queue = queues_[key];
            for (EntryIndex entry = queue.oldest;; entry = slots[entry].same_number.newer) {
                visit(entry);
                if (entry == queue.newest)
                    break;
            }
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
    struct Queue {
        EntryIndex oldest;
        EntryIndex newest;
    };

    std::array<Queue, 128> queues_{}; // stale where the number's bit is clear
};

} // namespace zor
