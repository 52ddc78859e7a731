#pragma once

// A Standard MIDI File in memory, as the reader gives it and the writer takes it.
//
// Events carry absolute ticks rather than delta times, so that events can be taken out of a
// track or put into one without recounting its neighbours; the writer turns them back into
// deltas. Every event is kept whole (running status expanded), so it can be written back alone.
// The end of a track is not an event but the track's `end_tick`: it cannot end up anywhere but
// last. Meta and system exclusive events keep their bytes as they were read, which is all that
// passing them through needs.

#include "midi/event_data.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvel_runner::midi {

constexpr std::uint8_t sysex_status = 0xF0;
constexpr std::uint8_t sysex_escape_status = 0xF7;
constexpr std::uint8_t meta_status = 0xFF;
constexpr std::uint8_t text_type = 0x01;
constexpr std::uint8_t end_of_track_type = 0x2F;

struct smf_event {
    std::uint64_t tick = 0;
    // 0x80-0xEF a channel message (type in the high nibble, channel in the low one); 0xF0 or 0xF7
    // a system exclusive message; 0xFF a meta event.
    std::uint8_t status = 0;
    std::uint8_t meta_type = 0; // meta events only
    // A channel message: its one or two data bytes. Any other event: the bytes after its length.
    event_data data;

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
    std::uint16_t format = 0;   // 0: one track, 1: tracks played together
    std::uint16_t division = 0; // as in the header: ticks per quarter note, or a time code rate
    std::vector<smf_track> tracks;

    bool operator==(const smf_file& other) const {
        return format == other.format && division == other.division && tracks == other.tracks;
    }
};

// An event of a file and the track it is in.
struct placed_event {
    std::size_t track;
    const smf_event* event;
};

// Every event of the file in the order it is played: by tick, and at the same tick in file
// order (the tracks in turn, each in its own order).
std::vector<placed_event> time_order(const smf_file& file);

// A note-on or note-off as a keyboard plays it: a note-off, and a note-on with velocity 0, both
// have velocity 0. Channels count from 0 here.
struct key_event {
    int channel;
    int note;
    int velocity;
};

inline std::optional<key_event> key_event_of(const smf_event& e) {
    const int type = e.status & 0xF0;
    if ((type != 0x80 && type != 0x90) || e.data.size() != 2)
        return std::nullopt;
    const int velocity = type == 0x90 ? e.data[1] : 0;
    return key_event{e.status & 0x0F, e.data[0], velocity};
}

// The data bytes of a channel message: one for program change (0xC0) and channel pressure
// (0xD0), two for the others.
inline int channel_data_size(std::uint8_t status) {
    const int type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

} // namespace orvel_runner::midi
