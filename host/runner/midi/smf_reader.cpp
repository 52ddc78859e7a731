/*
 * Finds the chunks of a MIDI file and decodes track events in place, refusing malformed bytes with
 * the offset where they go wrong. smf_view::of checks the header, then walks the chunks and runs a
 * track_reader over each track to its end, which both checks its events and yields its end tick. A
 * call of next() reads a delta time, settles the status and then takes the data, moving one cursor
 * forward; bounds are checked before the bytes they cover are read.
 */
#include "midi/smf_reader.h"

#include <algorithm>
#include <cstdio>

namespace orvel_runner::midi {
namespace {

constexpr std::uint8_t header_type[] = {'M', 'T', 'h', 'd'};
constexpr std::uint8_t track_type[] = {'M', 'T', 'r', 'k'};
constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t header_fields_size = 6;

std::string hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

std::uint32_t big_endian(const std::uint8_t* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void check_signature(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4 || !std::equal(header_type, header_type + 4, bytes))
        throw smf_error(0, "not a MIDI file: it does not start with an MThd chunk");
}

void check_header_length(std::uint32_t length) {
    if (length < header_fields_size)
        throw smf_error(4, "header chunk length " + std::to_string(length) + ", expected at least 6");
}

struct header_fields {
    std::uint16_t format;
    std::uint16_t tracks;
    std::uint16_t division;
};

// The three fields after the header chunk's length.
header_fields read_fields(const std::uint8_t* fields) {
    const header_fields header{static_cast<std::uint16_t>(big_endian(fields, 2)),
                               static_cast<std::uint16_t>(big_endian(fields + 2, 2)),
                               static_cast<std::uint16_t>(big_endian(fields + 4, 2))};
    // The error offsets count from the start of the file: the format stands at 8, after the
    // chunk's type and length, and the track count at 10.
    if (header.format > 1)
        throw smf_error(8, "format " + std::to_string(header.format) + " is not supported (only 0 and 1)");
    if (header.format == 0 && header.tracks != 1)
        throw smf_error(10, "format 0 with " + std::to_string(header.tracks) + " tracks, expected 1");
    return header;
}

struct chunk {
    const std::uint8_t* type;
    std::size_t data_begin;
    std::size_t data_end;
};

// The chunk at `at` of the file, which must lie whole within it.
chunk read_chunk(const std::uint8_t* file, std::size_t size, std::size_t at) {
    // Callers keep `at` no greater than `size`, so this subtraction cannot wrap. The length is
    // then compared with what is left instead of being added to `at`, so a huge length cannot
    // overflow a sum.
    if (size - at < chunk_header_size)
        throw smf_error(at, "chunk header runs past the end of the file");
    const std::uint32_t length = big_endian(file + at + 4, 4);
    const std::size_t left = size - at - chunk_header_size;
    if (length > left)
        throw smf_error(at + 4, "chunk length " + std::to_string(length) + " runs past the end of the file (" +
                                    std::to_string(left) + " bytes left)");
    return {file + at, at + chunk_header_size, at + chunk_header_size + length};
}

} // namespace

void check_header(const std::uint8_t* bytes, std::size_t size) {
    check_signature(bytes, size);
    if (size < header_size)
        return; // what there is of it the whole file's reading checks
    check_header_length(big_endian(bytes + 4, 4));
    read_fields(bytes + chunk_header_size);
}

smf_view smf_view::of(const std::uint8_t* bytes, std::size_t size) {
    check_signature(bytes, size);
    const chunk header = read_chunk(bytes, size, 0);
    // read_chunk has shown the header's data to lie within the file, so a length of at least 6
    // means read_fields has its six bytes to read.
    check_header_length(static_cast<std::uint32_t>(header.data_end - header.data_begin));
    const header_fields fields = read_fields(bytes + header.data_begin);

    std::vector<track_bytes> tracks;
    // read_chunk returns a data_end at least 8 bytes past `at` and never past `size`, so the loop
    // moves on each time and stops exactly at the end.
    for (std::size_t at = header.data_end; at < size;) {
        const chunk c = read_chunk(bytes, size, at);
        at = c.data_end;
        if (!std::equal(track_type, track_type + 4, c.type))
            continue;
        track_bytes track{bytes + c.data_begin, bytes + c.data_end, c.data_begin, 0};
        track_reader reader(track);
        // The walk needs no body: next() throws on a bad event, and afterwards tick() is that of
        // the end-of-track event, which replaces the 0 set above.
        for (event_view e; reader.next(e);) {
        }
        track.end_tick = reader.tick();
        tracks.push_back(track);
    }
    if (tracks.size() != fields.tracks)
        throw smf_error(size, "the header announces " + std::to_string(fields.tracks) + " tracks, the file has " +
                                  std::to_string(tracks.size()));
    return {fields.format, fields.division, std::move(tracks)};
}

std::uint64_t smf_view::end_tick() const noexcept {
    std::uint64_t end = 0;
    for (const track_bytes& track : tracks_)
        end = std::max(end, track.end_tick);
    return end;
}

void track_reader::need(std::size_t n, const char* what, const std::uint8_t* start) const {
    if (n > static_cast<std::size_t>(end_ - at_))
        throw smf_error(offset_of(start), std::string(what) + " runs past the end of the track chunk");
}

// A variable-length quantity: seven bits a byte, high bit set on all but the last, at most four
// bytes. Most are one byte.
std::uint32_t track_reader::quantity(const char* what) {
    if (at_ != end_ && (*at_ & 0x80) == 0)
        return *at_++;
    return long_quantity(what);
}

std::uint32_t track_reader::long_quantity(const char* what) {
    const std::uint8_t* start = at_;
    std::uint32_t value = 0;
    // The bytes 0x81 0x48 give 1, then 1 << 7 | 0x48 = 200. A fourth byte with its high bit still
    // set ends the loop and is refused.
    for (int i = 0; i < 4; ++i) {
        need(1, what, start);
        const std::uint8_t b = *at_++;
        value = value << 7 | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            return value;
    }
    throw smf_error(offset_of(start), std::string(what) + " is longer than 4 bytes");
}

// The data bytes are there and keep their top bits clear, as a rule; else the error says where not.
void track_reader::read_channel_data(event_view& e, const std::uint8_t* start) {
    e.data = at_;
    e.size = static_cast<std::uint32_t>(channel_data_size(e.status));
    // For a one-byte message both indexes are 0, so the same test serves either size, and too few
    // bytes count as a set top bit. A good message thus passes one check of top_bits, and
    // refuse_channel_data works out which fault a bad one has.
    const std::uint8_t top_bits = static_cast<std::size_t>(end_ - at_) >= e.size
                                      ? static_cast<std::uint8_t>((at_[0] | at_[e.size - 1]) & 0x80)
                                      : std::uint8_t{0x80};
    if (top_bits != 0)
        refuse_channel_data(e.size, start);
    at_ += e.size;
}

// Called only once read_channel_data has found a fault. Goes byte by byte so that the first fault
// is the one reported: a bad first byte is named even when the second is missing.
void track_reader::refuse_channel_data(std::uint32_t size, const std::uint8_t* start) const {
    for (const std::uint8_t* b = at_; b != at_ + size; ++b) {
        if (b == end_)
            throw smf_error(offset_of(start), "channel message runs past the end of the track chunk");
        if (*b & 0x80)
            throw smf_error(offset_of(b), "data byte " + hex(*b) + " of a channel message has its top bit set");
    }
}

bool track_reader::next(event_view& e) {
    if (ended_)
        return false;
    if (at_ == end_)
        throw smf_error(offset_of(end_), "the track ends without an end-of-track event");
    tick_ += quantity("delta time");
    // Taken after the delta time, so that errors point at the event itself.
    const std::uint8_t* start = at_;
    need(1, "event", start);
    e.tick = tick_;
    e.meta_type = 0;
    // A byte with its top bit clear is left unread, since under running status it is already the
    // first data byte. 0 can mean that no status has been seen, as a real one is at least 0x80.
    if (*at_ & 0x80)
        e.status = *at_++;
    else if (running_status_ != 0)
        e.status = running_status_;
    else
        throw smf_error(offset_of(start), "data byte " + hex(*at_) + " with no running status");

    if (e.status < sysex_status) {
        running_status_ = e.status;
        read_channel_data(e, start);
        return true;
    }
    if (e.status == meta_status) {
        need(1, "meta event", at_);
        e.meta_type = *at_++;
        e.size = quantity("meta event length");
        need(e.size, "meta event", start);
    } else if (e.status == sysex_status || e.status == sysex_escape_status) {
        e.size = quantity("system exclusive length");
        need(e.size, "system exclusive event", start);
    } else {
        throw smf_error(offset_of(start), "status byte " + hex(e.status) + " is not allowed in a MIDI file");
    }
    e.data = at_;
    at_ += e.size;
    // The end-of-track event is not handed out, though `e` has been overwritten with it. Its delta
    // time is already in tick_, which is how tick() comes to give the track's end.
    if (e.status != meta_status || e.meta_type != end_of_track_type)
        return true;
    if (at_ != end_)
        throw smf_error(offset_of(at_), "data after the end-of-track event");
    ended_ = true;
    return false;
}

} // namespace orvel_runner::midi
