#pragma once

// The events every note-path benchmark plays, so the engine and the host paths do the same
// work: `held` notes two semitones apart, then one note among them
// pressed and released in turn. Every event moves the candidate (last-note priority), so each
// sends a full transition.

#include "MidiNote.h"

#include <cstdint>

namespace zor::bench {

inline MidiNote heldNote(std::int32_t index) { return {2 * index, 100}; }

// Even events press the note in the middle of the held range, odd ones release it.
inline MidiNote togglingEvent(std::int32_t held, std::int64_t event) {
    return {held, event % 2 == 0 ? 64 : 0};
}

} // namespace zor::bench
