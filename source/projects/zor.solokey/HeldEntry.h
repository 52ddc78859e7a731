#pragma once

// One held note in the store's slots, linked into two orders without moving.
//
// Every entry sits in one slot of a growable array for as long as its note is held, and refers
// to others by slot index, so the array may grow (indices stay valid where pointers would not)
// and a freed slot is reused by the next note-on. The arrival links put the entry in the order
// of note-ons; the other links put it among the entries of its note number, in one of two ways:
// a note number of the MIDI keyboard (0 to 127) keeps its entries in a queue of their own, found
// through a table by number; any other number is a node of a balanced tree. Which of the two an
// entry uses follows from its note number alone, so the entry carries only that one's links.

#include "MidiNote.h"

#include <cstdint>
#include <limits>

namespace zor {

using EntryIndex = std::uint32_t;
constexpr EntryIndex no_entry = std::numeric_limits<EntryIndex>::max();

// The link of an entry with a note number of the keyboard: the next newer entry of its note
// number (stale in the newest).
struct SameNumberLink {
    EntryIndex newer;
};

// The links of any other entry: a tree node ordered by note number, equal numbers by arrival.
enum TreeSide : std::uint8_t { below = 0, above = 1 };

struct TreeLinks {
    EntryIndex child[2]; // by TreeSide
    std::int32_t height; // of the subtree under this node, 1 for a leaf
};

struct HeldEntry {
    MidiNote note;
    EntryIndex older; // arrival order
    EntryIndex newer;
    union {
        SameNumberLink same_number;
        TreeLinks tree;
    };
};

constexpr bool onKeyboard(std::int32_t note) noexcept {
    return note >= 0 && note < 128;
}

} // namespace zor
