#pragma once

// The events every note-path benchmark plays, so the engine and the host paths do the same
// work: `held` notes, all MIDI note numbers (0 to 127), two semitones apart from the bottom up
// and, past the 64 even numbers, the same numbers again as further entries; then an odd note
// just above the middle of the distinct held ones, never itself held, pressed and released in
// turn. With last-note priority the press hands over to that note and the release hands back
// to the latest held one, so every event sends a full transition (a note-off and a note-on,
// four values); each benchmark reports the values sent per event to show it.

#include "MidiNote.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace zor::bench {

inline MidiNote heldNote(std::int32_t index) {
    return {(2 * index) % 128, 100};
}

// Even events press the toggled note, odd events release it.
inline MidiNote togglingEvent(std::int32_t held, std::int64_t event) {
    const std::int32_t distinct = std::min(held, 64);
    return {2 * (distinct / 2) + 1, event % 2 == 0 ? 64 : 0};
}

// Reports the events played and the values the voice sent per event.
inline void reportEvents(benchmark::State& state, std::int64_t sent) {
    state.SetItemsProcessed(state.iterations());
    state.counters["sent_per_event"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}

} // namespace zor::bench
