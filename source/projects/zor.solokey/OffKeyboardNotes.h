#pragma once

// The held entries of note numbers off the MIDI keyboard (below 0 or above 127), in order, at a
// cost per event that grows with the logarithm of their count.
//
// Such numbers are rare (no MIDI message carries one), but any 32-bit number is a note, and a
// stream of them must not slow down: the entries form a height-balanced binary search tree
// ordered by note number, in which a note-on of a number already held goes in after every
// entry of that number. Rebalancing keeps the order, so equal numbers stay in arrival order,
// the oldest of a number is the first of them in the tree and the newest the last, and the
// tree's depth stays within about 1.44 times the logarithm of its size.
//
// The nodes are the entries themselves (HeldEntry.h), so the tree needs no room of its own and
// never allocates; it owns only its root.

#include "HeldEntry.h"

#include <cstdint>

namespace zor {

class OffKeyboardNotes {
public:
    bool empty() const noexcept { return root_ == no_entry; }

    // Puts the entry in `slots` after every entry with its note number.
    void add(HeldEntry* slots, EntryIndex entry) noexcept;

    // Takes the oldest entry of the note number out of the tree; `no_entry` when none is held.
    EntryIndex removeOldest(HeldEntry* slots, std::int32_t note) noexcept;

    // The first entry (the oldest of the lowest number) and the last (the newest of the
    // highest). Not empty.
    EntryIndex lowest(const HeldEntry* slots) const noexcept;
    EntryIndex highest(const HeldEntry* slots) const noexcept;

    // Calls `visit(entry)` for every entry in order.
    template <class Visit>
    void visitInOrder(const HeldEntry* slots, Visit&& visit) const {
        visitSubtree(slots, root_, visit);
    }

    void clear() noexcept { root_ = no_entry; }

private:
    EntryIndex end(const HeldEntry* slots, TreeSide side) const noexcept; // the last node that way

    template <class Visit>
    static void visitSubtree(const HeldEntry* slots, EntryIndex node, Visit& visit) {
        if (node == no_entry)
            return;
        visitSubtree(slots, slots[node].tree.child[below], visit);
        visit(node);
        visitSubtree(slots, slots[node].tree.child[above], visit);
    }

    EntryIndex root_ = no_entry;
};

} // namespace zor
