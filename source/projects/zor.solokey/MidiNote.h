#pragma once

// One note event as the note engine sees it: a MIDI note number and a velocity.
//
// No range is enforced on either field. Note numbers outside 0..127, negative ones
// included, are stored and compared like any other; a positive velocity means note-on,
// zero or a negative velocity means note-off.
//
// The ordering used for sorting compares note numbers alone, so two entries with the same
// note number are equivalent when sorted. Equality, in contrast, compares both fields:
// the voice uses it to tell whether a candidate is exactly the note it sent last.

#include <cstdint>

namespace zor {

struct MidiNote {
    std::int32_t note = -1;
    std::int32_t velocity = 0;
};

constexpr bool operator<(const MidiNote& lhs, const MidiNote& rhs) noexcept {
    return lhs.note < rhs.note;
}

constexpr bool operator==(const MidiNote& lhs, const MidiNote& rhs) noexcept {
    return lhs.note == rhs.note && lhs.velocity == rhs.velocity;
}

constexpr bool operator!=(const MidiNote& lhs, const MidiNote& rhs) noexcept {
    return !(lhs == rhs);
}

} // namespace zor
