#pragma once

// Writing a Standard MIDI File as its events are made.
//
// Each track is written into a buffer of its own, the bytes of its chunk, as its events come in
// tick order: delta times from the ticks, and every event with its own status byte (running
// status would save a byte per event, but writing it out in full lets any reader, however
// simple, take each event on its own). A track ends with its end-of-track event at its end
// tick, or at its last event when that comes later. A gap longer than a delta time can hold
// (about 268 million ticks) is bridged by empty text events, so any tick can be written. The
// file is the header chunk and then each track's chunk, handed out as those pieces, so that
// nothing is copied to write it.

#include "midi/smf_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace orvel_runner::midi {

// What cannot be written: an event before one already written to its track, or an event, a
// track or a number of tracks too large for a MIDI file.
class smf_write_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes an event takes in a track, written `delta` ticks after the one before it (a delta
// time of more than four bytes, bridged, counted as four).
std::size_t written_size(const event_view& e, std::uint64_t delta) noexcept;

class track_writer {
public:
    // Reserves room for `expected_size` bytes of events, so that a track that keeps to it is
    // never moved while it grows.
    explicit track_writer(std::size_t expected_size = 0);

    // Throws smf_write_error.
    void put(const event_view& e);
    void put_channel(std::uint64_t tick, std::uint8_t status, std::uint8_t first, std::uint8_t second);

    // Writes the end of the track at `end_tick`, or at the last event when that is later; nothing
    // may be put after it. Throws smf_write_error when the track is too large for a chunk.
    void end(std::uint64_t end_tick);

    std::uint64_t last_tick() const noexcept { return tick_; }
    // "MTrk", the length and the events; whole once the track has ended.
    const std::vector<std::uint8_t>& chunk() const noexcept { return chunk_; }
    // The events, to be read back once the track has ended.
    track_bytes events() const noexcept;

private:
    void put_delta(std::uint64_t to);
    void put_quantity(std::uint64_t value, const char* what);

    std::vector<std::uint8_t> chunk_;
    std::uint64_t tick_ = 0;
};

class smf_writer {
public:
    // A track writer for each expected size (track_writer). Throws smf_write_error when there are
    // too many tracks for a MIDI file.
    smf_writer(std::uint16_t format, std::uint16_t division, const std::vector<std::size_t>& expected_sizes);

    std::vector<track_writer>& tracks() noexcept { return tracks_; }
    const std::vector<track_writer>& tracks() const noexcept { return tracks_; }

    // The header chunk, which the tracks' chunks follow in the file.
    const std::array<std::uint8_t, header_size>& header() const noexcept { return header_; }
    // The file as it reads back, once every track has ended.
    smf_view view() const;

private:
    std::uint16_t format_;
    std::uint16_t division_;
    std::array<std::uint8_t, header_size> header_{};
    std::vector<track_writer> tracks_;
};

} // namespace orvel_runner::midi
