#include "midi/smf_reader.h"

#include <algorithm>
#include <cstdio>

namespace orvel_runner::midi {
namespace {

std::string hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// Reads a region of the file, [begin, end), refusing to step past its end: the whole file, or
// one chunk's data. Each read names what it reads, for the error.
class cursor {
public:
    cursor(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end, const char* region)
        : bytes_(bytes), at_(begin), end_(end), region_(region) {}

    std::size_t offset() const { return at_; }
    std::size_t left() const { return end_ - at_; }
    bool at_end() const { return at_ == end_; }

    // Throws unless n more bytes are there; `start` is the offset the error names.
    void need(std::size_t n, const char* what, std::size_t start) const {
        if (n > left())
            throw smf_error(start, std::string(what) + " runs past the end of " + region_);
    }

    std::uint8_t peek() const { return bytes_[at_]; }

    std::uint8_t byte(const char* what) {
        need(1, what, at_);
        return bytes_[at_++];
    }

    std::uint32_t big_endian(int size, const char* what) {
        need(static_cast<std::size_t>(size), what, at_);
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | bytes_[at_++];
        return value;
    }

    // A variable-length quantity: seven bits a byte, high bit set on all but the last, at most
    // four bytes.
    std::uint32_t quantity(const char* what) {
        const std::size_t start = at_;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            need(1, what, start);
            const std::uint8_t b = bytes_[at_++];
            value = value << 7 | (b & 0x7Fu);
            if ((b & 0x80) == 0)
                return value;
        }
        throw smf_error(start, std::string(what) + " is longer than 4 bytes");
    }

    // The next n bytes; `start` is where the event they belong to began.
    std::vector<std::uint8_t> take(std::uint32_t n, const char* what, std::size_t start) {
        need(n, what, start);
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
        at_ += n;
        return {first, first + static_cast<std::ptrdiff_t>(n)};
    }

    void skip(std::size_t n) { at_ += n; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_;
    std::size_t end_;
    const char* region_;
};

struct chunk {
    std::string type;
    std::size_t data_begin;
    std::size_t data_end;
};

chunk read_chunk(cursor& file) {
    const std::size_t start = file.offset();
    file.need(8, "chunk header", start);
    std::string type;
    for (int i = 0; i < 4; ++i)
        type += static_cast<char>(file.byte("chunk type"));
    const std::size_t length_offset = file.offset();
    const std::uint32_t length = file.big_endian(4, "chunk length");
    if (length > file.left())
        throw smf_error(length_offset, "chunk length " + std::to_string(length) + " runs past the end of the file (" +
                                           std::to_string(file.left()) + " bytes left)");
    chunk c{type, file.offset(), file.offset() + length};
    file.skip(length);
    return c;
}

void read_channel_data(cursor& track, smf_event& e, std::size_t start) {
    for (int i = 0; i < channel_data_size(e.status); ++i) {
        track.need(1, "channel message", start);
        const std::size_t at = track.offset();
        const std::uint8_t b = track.byte("channel message");
        if (b & 0x80)
            throw smf_error(at, "data byte " + hex(b) + " of a channel message has its top bit set");
        e.data.push_back(b);
    }
}

smf_track read_track(const std::vector<std::uint8_t>& bytes, const chunk& c) {
    cursor track(bytes, c.data_begin, c.data_end, "the track chunk");
    smf_track result;
    std::uint64_t tick = 0;
    std::uint8_t running_status = 0;
    while (!track.at_end()) {
        tick += track.quantity("delta time");
        const std::size_t start = track.offset();
        track.need(1, "event", start);
        smf_event e;
        e.tick = tick;
        if (track.peek() & 0x80)
            e.status = track.byte("event");
        else if (running_status != 0)
            e.status = running_status;
        else
            throw smf_error(start, "data byte " + hex(track.peek()) + " with no running status");

        if (e.status < sysex_status) {
            running_status = e.status;
            read_channel_data(track, e, start);
        } else if (e.status == meta_status) {
            e.meta_type = track.byte("meta event");
            e.data = track.take(track.quantity("meta event length"), "meta event", start);
            if (e.meta_type == end_of_track_type) {
                if (!track.at_end())
                    throw smf_error(track.offset(), "data after the end-of-track event");
                result.end_tick = tick;
                return result;
            }
        } else if (e.status == sysex_status || e.status == sysex_escape_status) {
            e.data = track.take(track.quantity("system exclusive length"), "system exclusive event", start);
        } else {
            throw smf_error(start, "status byte " + hex(e.status) + " is not allowed in a MIDI file");
        }
        result.events.push_back(std::move(e));
    }
    throw smf_error(c.data_end, "the track ends without an end-of-track event");
}

} // namespace

smf_file read_smf(const std::vector<std::uint8_t>& bytes) {
    static constexpr char header_type[] = {'M', 'T', 'h', 'd'};
    if (bytes.size() < 4 || !std::equal(header_type, header_type + 4, bytes.begin()))
        throw smf_error(0, "not a MIDI file: it does not start with an MThd chunk");
    cursor file(bytes, 0, bytes.size(), "the file");
    const chunk header = read_chunk(file);
    if (header.data_end - header.data_begin < 6)
        throw smf_error(4, "header chunk length " + std::to_string(header.data_end - header.data_begin) +
                               ", expected at least 6");
    cursor fields(bytes, header.data_begin, header.data_end, "the header chunk");
    smf_file result;
    result.format = static_cast<std::uint16_t>(fields.big_endian(2, "format"));
    const std::uint32_t announced = fields.big_endian(2, "track count");
    result.division = static_cast<std::uint16_t>(fields.big_endian(2, "division"));
    if (result.format > 1)
        throw smf_error(8, "format " + std::to_string(result.format) + " is not supported (only 0 and 1)");
    if (result.format == 0 && announced != 1)
        throw smf_error(10, "format 0 with " + std::to_string(announced) + " tracks, expected 1");

    while (!file.at_end()) {
        const chunk c = read_chunk(file);
        if (c.type == "MTrk")
            result.tracks.push_back(read_track(bytes, c));
    }
    if (result.tracks.size() != announced)
        throw smf_error(bytes.size(), "the header announces " + std::to_string(announced) + " tracks, the file has " +
                                          std::to_string(result.tracks.size()));
    return result;
}

} // namespace orvel_runner::midi
