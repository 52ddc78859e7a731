#include "OffKeyboardNotes.h"

#include <algorithm>

namespace zor {
namespace {

constexpr TreeSide opposite(TreeSide side) noexcept {
    return side == below ? above : below;
}

std::int32_t heightOf(const HeldEntry* slots, EntryIndex node) noexcept {
    return node == no_entry ? 0 : slots[node].tree.height;
}

EntryIndex& child(HeldEntry* slots, EntryIndex node, TreeSide side) noexcept {
    return slots[node].tree.child[side];
}

std::int32_t childHeight(const HeldEntry* slots, EntryIndex node, TreeSide side) noexcept {
    return heightOf(slots, slots[node].tree.child[side]);
}

void updateHeight(HeldEntry* slots, EntryIndex node) noexcept {
    slots[node].tree.height = 1 + std::max(childHeight(slots, node, below), childHeight(slots, node, above));
}

// The child on that side takes the node's place; the order of the entries stays as it was.
EntryIndex rotateUp(HeldEntry* slots, EntryIndex node, TreeSide side) noexcept {
    const EntryIndex risen = child(slots, node, side);
    child(slots, node, side) = child(slots, risen, opposite(side));
    child(slots, risen, opposite(side)) = node;
    updateHeight(slots, node);
    updateHeight(slots, risen);
    return risen;
}

// Restores the balance of a node whose subtrees differ in height by at most two; returns the
// subtree's new root.
EntryIndex rebalance(HeldEntry* slots, EntryIndex node) noexcept {
    const std::int32_t lean = childHeight(slots, node, below) - childHeight(slots, node, above);
    if (lean > 1 || lean < -1) {
        const TreeSide high = lean > 1 ? below : above;
        const EntryIndex tall = child(slots, node, high);
        // A tall child leaning inwards first leans outwards, so that one rotation balances.
        if (childHeight(slots, tall, high) < childHeight(slots, tall, opposite(high)))
            child(slots, node, high) = rotateUp(slots, tall, opposite(high));
        return rotateUp(slots, node, high);
    }
    updateHeight(slots, node);
    return node;
}

EntryIndex insert(HeldEntry* slots, EntryIndex node, EntryIndex entry) noexcept {
    if (node == no_entry) {
        slots[entry].tree = {{no_entry, no_entry}, 1};
        return entry;
    }
    // An equal number goes above: the new entry is the newest of its number.
    const TreeSide side = slots[entry].note.note < slots[node].note.note ? below : above;
    child(slots, node, side) = insert(slots, child(slots, node, side), entry);
    return rebalance(slots, node);
}

// Takes the first node of the subtree out into `removed`; returns the subtree's new root.
EntryIndex removeFirst(HeldEntry* slots, EntryIndex node, EntryIndex& removed) noexcept {
    if (child(slots, node, below) == no_entry) {
        removed = node;
        return child(slots, node, above);
    }
    child(slots, node, below) = removeFirst(slots, child(slots, node, below), removed);
    return rebalance(slots, node);
}

// The subtree without its root node.
EntryIndex withoutRoot(HeldEntry* slots, EntryIndex node) noexcept {
    const EntryIndex lower = child(slots, node, below);
    const EntryIndex upper = child(slots, node, above);
    if (lower == no_entry)
        return upper;
    if (upper == no_entry)
        return lower;
    EntryIndex successor = no_entry;
    const EntryIndex rest = removeFirst(slots, upper, successor);
    child(slots, successor, below) = lower;
    child(slots, successor, above) = rest;
    return rebalance(slots, successor);
}

// Takes the first node with the note number out into `removed`, which stays `no_entry` when
// there is none; returns the subtree's new root.
EntryIndex removeFirstOf(HeldEntry* slots, EntryIndex node, std::int32_t note, EntryIndex& removed) noexcept {
    if (node == no_entry)
        return no_entry;
    const std::int32_t number = slots[node].note.note;
    // Older entries of an equal number can only lie below this one.
    const TreeSide side = note <= number ? below : above;
    child(slots, node, side) = removeFirstOf(slots, child(slots, node, side), note, removed);
    if (removed == no_entry && note == number) {
        removed = node;
        return withoutRoot(slots, node);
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
    return end(slots, below);
}

EntryIndex OffKeyboardNotes::highest(const HeldEntry* slots) const noexcept {
    return end(slots, above);
}

EntryIndex OffKeyboardNotes::end(const HeldEntry* slots, TreeSide side) const noexcept {
    EntryIndex node = root_;
    while (slots[node].tree.child[side] != no_entry)
        node = slots[node].tree.child[side];
    return node;
}

} // namespace zor
