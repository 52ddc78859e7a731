#pragma once

// Reading a Standard MIDI File of format 0 or 1 in place: the file's bytes are looked at where
// they lie, and nothing of them is copied. An smf_view finds the header and the track chunks
// and checks every event once; a track_reader then gives a track's events one at a time, each
// an event_view of the bytes it was read from.
//
// Every length is checked against what is really there before anything is read, so a bad file
// costs an error, never a read past the end. Each error names the byte offset where the file
// stops making sense. The reader is strict where a guess could change the music (a truncated
// chunk or event, a data byte without a status, a track without its end) and lenient where the
// format itself allows it: chunks of unknown type are skipped, a header longer than six bytes
// has its extra bytes skipped, and running status carries on across meta and system exclusive
// events (the format cancels it there, but a data byte after them can mean nothing else).

#include "midi/smf.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_runner::midi {

class smf_error : public std::runtime_error {
public:
    smf_error(std::size_t offset, const std::string& what) : std::runtime_error(what), offset_(offset) {}
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// The bytes a file starts with: the header chunk, its type, length and three fields.
constexpr std::size_t header_size = 14;

// Throws smf_error unless the file's first bytes, as many as there are up to header_size, can
// start a Standard MIDI File of format 0 or 1: the check to make before reading on.
void check_header(const std::uint8_t* bytes, std::size_t size);

// The events of one track chunk: its data bytes, where they start in the file, and the tick of
// its end-of-track event.
struct track_bytes {
    const std::uint8_t* begin;
    const std::uint8_t* end;
    std::size_t offset;
    std::uint64_t end_tick;
};

// A whole file, checked: its header and its tracks, in file order. The bytes must outlive it.
class smf_view {
public:
    smf_view(std::uint16_t format, std::uint16_t division, std::vector<track_bytes> tracks)
        : format_(format), division_(division), tracks_(std::move(tracks)) {}

    // Finds the chunks of the file and reads every event once. Throws smf_error.
    static smf_view of(const std::uint8_t* bytes, std::size_t size);

    std::uint16_t format() const noexcept { return format_; } // 0: one track, 1: tracks played together
    // As in the header: ticks per quarter note, or a time code rate.
    std::uint16_t division() const noexcept { return division_; }
    const std::vector<track_bytes>& tracks() const noexcept { return tracks_; }

    // The last tick of the file: the end of its longest track.
    std::uint64_t end_tick() const noexcept;

private:
    std::uint16_t format_;
    std::uint16_t division_;
    std::vector<track_bytes> tracks_;
};

// One track's events in turn, read in place.
class track_reader {
public:
    explicit track_reader(const track_bytes& track)
        : at_(track.begin), end_(track.end), begin_(track.begin), offset_(track.offset) {}

    // Reads the next event into `e`; false at the end-of-track event. Throws smf_error.
    bool next(event_view& e);

    // The tick reached: where the track ended, once next() has returned false.
    std::uint64_t tick() const noexcept { return tick_; }

private:
    std::size_t offset_of(const std::uint8_t* at) const noexcept {
        return offset_ + static_cast<std::size_t>(at - begin_);
    }
    void need(std::size_t n, const char* what, const std::uint8_t* start) const;
    std::uint32_t quantity(const char* what);
    std::uint32_t long_quantity(const char* what);
    void read_channel_data(event_view& e, const std::uint8_t* start);
    void refuse_channel_data(std::uint32_t size, const std::uint8_t* start) const;

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    const std::uint8_t* begin_;
    std::size_t offset_;
    std::uint64_t tick_ = 0;
    std::uint8_t running_status_ = 0;
    bool ended_ = false;
};

} // namespace orvel_runner::midi
