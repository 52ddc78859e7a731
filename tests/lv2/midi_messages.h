#pragma once

// MIDI messages at frames, written as a test table reads best: channels from 1, as a musician
// counts them.

#include "lilv_host.h"

#include <cstdint>
#include <initializer_list>

namespace zor::testing {

inline midi_at message(std::int64_t frame, std::initializer_list<int> bytes) {
    midi_at m{frame, {}};
    for (const int b : bytes)
        m.bytes.push_back(static_cast<std::uint8_t>(b));
    return m;
}

inline midi_at on(std::int64_t frame, int channel, int note, int velocity) {
    return message(frame, {0x90 | (channel - 1), note, velocity});
}

// A release: a note-off with its release velocity, or (velocity -1) a note-on of velocity 0.
inline midi_at off(std::int64_t frame, int channel, int note, int velocity = 0) {
    return velocity < 0 ? message(frame, {0x90 | (channel - 1), note, 0})
                        : message(frame, {0x80 | (channel - 1), note, velocity});
}

inline midi_at cc(std::int64_t frame, int channel, int controller, int value) {
    return message(frame, {0xB0 | (channel - 1), controller, value});
}

} // namespace zor::testing
