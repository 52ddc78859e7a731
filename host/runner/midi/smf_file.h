#pragma once

// A Standard MIDI File in memory as events that own their bytes: for building a file event by
// event or looking at one whole, as tests and tools do. Reading and writing go through the
// in-place reader and the writer (smf_reader.h, smf_writer.h), so a file reads and writes the
// same either way; a render holds no such copy of its events.

#include "midi/smf_reader.h"

#include <cstdint>
#include <vector>

namespace orvel_runner::midi {

struct smf_event {
    std::uint64_t tick = 0;
    std::uint8_t status = 0;    // as in event_view
    std::uint8_t meta_type = 0; // meta events only
    std::vector<std::uint8_t> data;

    event_view view() const noexcept {
        return {tick, status, meta_type, data.data(), static_cast<std::uint32_t>(data.size())};
    }
    bool operator==(const smf_event& other) const {
        return tick == other.tick && status == other.status && meta_type == other.meta_type && data == other.data;
    }
};

struct smf_track {
    std::vector<smf_event> events; // in tick order
    // Where the end-of-track event stands; it is written no earlier than the last event.
    std::uint64_t end_tick = 0;

    bool operator==(const smf_track& other) const { return events == other.events && end_tick == other.end_tick; }
};

struct smf_file {
    std::uint16_t format = 0;
    std::uint16_t division = 0;
    std::vector<smf_track> tracks;

    bool operator==(const smf_file& other) const {
        return format == other.format && division == other.division && tracks == other.tracks;
    }
};

// Throws smf_error.
smf_file read_smf(const std::vector<std::uint8_t>& bytes);
smf_file read_smf(const smf_view& file);

// Throws smf_write_error.
std::vector<std::uint8_t> write_smf(const smf_file& file);

} // namespace orvel_runner::midi
