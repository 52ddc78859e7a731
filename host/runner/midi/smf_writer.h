#pragma once

// Writing a Standard MIDI File from its events.
//
// Delta times are recomputed from the events' ticks, and every event is written with its own
// status byte: running status would save a byte per event, but writing it out in full lets any
// reader, however simple, take each event on its own. Each track ends with its end-of-track
// event at its end tick, or at its last event when that comes later. A gap longer than a delta
// time can hold (about 268 million ticks) is bridged by empty text events, so any tick can be
// written.

#include "midi/smf.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace orvel_runner::midi {

// What cannot be written: a track whose ticks go backwards, or an event, a track or a number of
// tracks too large for a MIDI file.
class smf_write_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws smf_write_error.
std::vector<std::uint8_t> write_smf(const smf_file& file);

} // namespace orvel_runner::midi
