#include "OffKeyboardNotes.h"

#include <algorithm>

namespace zor {
namespace {

std::int32_t heightOf(const HeldEntry* slots, EntryIndex node) noexcept {
    return node == no_entry ? 0 : slots[node].tree.height;
}

void updateHeight(HeldEntry* slots, EntryIndex node) noexcept {
    TreeLinks& links = slots[node].tree;
    links.height = 1 + std::max(heightOf(slots, links.below), heightOf(slots, links.above));
}

// The child below the node takes its place; the order of the entries stays as it was.
EntryIndex rotateBelowUp(HeldEntry* slots, EntryIndex node) noexcept {
    const EntryIndex below = slots[node].tree.below;
    slots[node].tree.below = slots[below].tree.above;
    slots[below].tree.above = node;
    updateHeight(slots, node);
    updateHeight(slots, below);
    return below;
}

EntryIndex rotateAboveUp(HeldEntry* slots, EntryIndex node) noexcept {
    const EntryIndex above = slots[node].tree.above;
    slots[node].tree.above = slots[above].tree.below;
    slots[above].tree.below = node;
    updateHeight(slots, node);
    updateHeight(slots, above);
    return above;
}

// Restores the balance of a node whose subtrees differ in height by at most two; returns the
// subtree's new root.
EntryIndex rebalance(HeldEntry* slots, EntryIndex node) noexcept {
    TreeLinks& links = slots[node].tree;
    const std::int32_t balance = heightOf(slots, links.below) - heightOf(slots, links.above);
    if (balance > 1) {
        const TreeLinks& below = slots[links.below].tree;
        if (heightOf(slots, below.below) < heightOf(slots, below.above))
            links.below = rotateAboveUp(slots, links.below);
        return rotateBelowUp(slots, node);
    }
    if (balance < -1) {
        const TreeLinks& above = slots[links.above].tree;
        if (heightOf(slots, above.above) < heightOf(slots, above.below))
            links.above = rotateBelowUp(slots, links.above);
        return rotateAboveUp(slots, node);
    }
    updateHeight(slots, node);
    return node;
}

EntryIndex insert(HeldEntry* slots, EntryIndex node, EntryIndex entry) noexcept {
    if (node == no_entry) {
        slots[entry].tree = {no_entry, no_entry, 1};
        return entry;
    }
    TreeLinks& links = slots[node].tree;
    // An equal number goes above: the new entry is the newest of its number.
    if (slots[entry].note.note < slots[node].note.note)
        links.below = insert(slots, links.below, entry);
    else
        links.above = insert(slots, links.above, entry);
    return rebalance(slots, node);
}

// Takes the first node of the subtree out into `removed`; returns the subtree's new root.
EntryIndex removeFirst(HeldEntry* slots, EntryIndex node, EntryIndex& removed) noexcept {
    TreeLinks& links = slots[node].tree;
    if (links.below == no_entry) {
        removed = node;
        return links.above;
    }
    links.below = removeFirst(slots, links.below, removed);
    return rebalance(slots, node);
}

// The subtree without its root node.
EntryIndex withoutRoot(HeldEntry* slots, EntryIndex node) noexcept {
    const TreeLinks& links = slots[node].tree;
    if (links.below == no_entry)
        return links.above;
    if (links.above == no_entry)
        return links.below;
    EntryIndex successor = no_entry;
    const EntryIndex rest = removeFirst(slots, links.above, successor);
    slots[successor].tree.below = links.below;
    slots[successor].tree.above = rest;
    return rebalance(slots, successor);
}

// Takes the first node with the note number out into `removed`, which stays `no_entry` when
// there is none; returns the subtree's new root.
EntryIndex removeFirstOf(HeldEntry* slots, EntryIndex node, std::int32_t note, EntryIndex& removed) noexcept {
    if (node == no_entry)
        return no_entry;
    TreeLinks& links = slots[node].tree;
    const std::int32_t number = slots[node].note.note;
    if (note < number) {
        links.below = removeFirstOf(slots, links.below, note, removed);
    } else if (note > number) {
        links.above = removeFirstOf(slots, links.above, note, removed);
    } else {
        // Older entries of the number can only lie below this one.
        links.below = removeFirstOf(slots, links.below, note, removed);
        if (removed == no_entry) {
            removed = node;
            return withoutRoot(slots, node);
        }
    }
    return removed == no_entry ? node : rebalance(slots, node);
}

} // namespace

void OffKeyboardNotes::add(HeldEntry* slots, EntryIndex entry) noexcept {
    root_ = insert(slots, root_, entry);
}

EntryIndex OffKeyboardNotes::removeOldest(HeldEntry* slots, std::int32_t note) noexcept {
    EntryIndex removed = no_entry;
    root_ = removeFirstOf(slots, root_, note, removed);
    return removed;
}

EntryIndex OffKeyboardNotes::lowest(const HeldEntry* slots) const noexcept {
    EntryIndex node = root_;
    while (slots[node].tree.below != no_entry)
        node = slots[node].tree.below;
    return node;
}

EntryIndex OffKeyboardNotes::highest(const HeldEntry* slots) const noexcept {
    EntryIndex node = root_;
    while (slots[node].tree.above != no_entry)
        node = slots[node].tree.above;
    return node;
}

} // namespace zor
