#pragma once

// The events of a Standard MIDI File as the reader finds them in the file's bytes and the
// writer takes them: each event seen in place, its bytes where they lie, nothing copied.
//
// An event carries its absolute tick rather than its delta time, so that events of several
// tracks can be merged and written into other tracks; the writer turns ticks back into deltas.
// Its status is always there, running status resolved, so it can be written back alone. The
// end of a track is not an event: a track ends at its end tick, which no event comes after.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvel_runner::midi {

constexpr std::uint8_t sysex_status = 0xF0;
constexpr std::uint8_t sysex_escape_status = 0xF7;
constexpr std::uint8_t meta_status = 0xFF;
constexpr std::uint8_t text_type = 0x01;
constexpr std::uint8_t end_of_track_type = 0x2F;

// One event, its bytes still those of the file it was read from (or of whoever made it), which
// must outlive it.
struct event_view {
    std::uint64_t tick = 0;
    // 0x80-0xEF a channel message (type in the high nibble, channel in the low one); 0xF0 or 0xF7
    // a system exclusive message; 0xFF a meta event.
    std::uint8_t status = 0;
    std::uint8_t meta_type = 0; // meta events only
    // A channel message: its one or two data bytes. Any other event: the bytes after its length.
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    bool channel_message() const noexcept { return status >= 0x80 && status < sysex_status; }
};

// A note-on or note-off as a keyboard plays it: a note-off, and a note-on with velocity 0, both
// have velocity 0. Channels count from 0 here.
struct key_event {
    int channel;
    int note;
    int velocity;
};

inline std::optional<key_event> key_event_of(const event_view& e) {
    const int type = e.status & 0xF0;
    if ((type != 0x80 && type != 0x90) || e.size != 2)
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
