#include "midi/smf_writer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace orvel_runner::midi {
namespace {

// The largest value a variable-length quantity of four bytes holds.
constexpr std::uint64_t largest_quantity = 0x0FFFFFFF;

void put_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_quantity(std::vector<std::uint8_t>& out, std::uint64_t value, const char* what) {
    if (value > largest_quantity)
        throw smf_write_error(std::string(what) + ' ' + std::to_string(value) + " is too large for a MIDI file");
    int shift = 21;
    while (shift > 0 && (value >> shift) == 0)
        shift -= 7;
    for (; shift > 0; shift -= 7)
        out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F)));
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

void put_event(std::vector<std::uint8_t>& out, const smf_event& e) {
    out.push_back(e.status);
    if (e.status == meta_status)
        out.push_back(e.meta_type);
    if (e.status >= sysex_status)
        put_quantity(out, e.data.size(), "event length");
    out.insert(out.end(), e.data.begin(), e.data.end());
}

// The delta time from one tick to a later one. A gap longer than one delta time can hold is
// bridged by empty text events, which no player acts on.
void put_delta(std::vector<std::uint8_t>& out, std::uint64_t from, std::uint64_t to) {
    static const smf_event filler{0, meta_status, text_type, {}};
    for (; to - from > largest_quantity; from += largest_quantity) {
        put_quantity(out, largest_quantity, "delta time");
        put_event(out, filler);
    }
    put_quantity(out, to - from, "delta time");
}

std::vector<std::uint8_t> track_data(const smf_track& track) {
    std::vector<std::uint8_t> out;
    out.reserve(4 * track.events.size() + 4); // a delta time and a channel message, as a rule
    std::uint64_t tick = 0;
    for (const smf_event& e : track.events) {
        if (e.tick < tick)
            throw smf_write_error("event at tick " + std::to_string(e.tick) + " after one at tick " +
                                  std::to_string(tick));
        put_delta(out, tick, e.tick);
        tick = e.tick;
        put_event(out, e);
    }
    put_delta(out, tick, std::max(track.end_tick, tick));
    put_event(out, smf_event{0, meta_status, end_of_track_type, {}});
    return out;
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw smf_write_error("a track of " + std::to_string(data.size()) + " bytes is too large for a MIDI file");
    out.insert(out.end(), type, type + 4);
    put_big_endian(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace

std::vector<std::uint8_t> write_smf(const smf_file& file) {
    if (file.tracks.size() > 0xFFFF)
        throw smf_write_error(std::to_string(file.tracks.size()) + " tracks are too many for a MIDI file");
    std::vector<std::uint8_t> header;
    put_big_endian(header, file.format, 2);
    put_big_endian(header, static_cast<std::uint32_t>(file.tracks.size()), 2);
    put_big_endian(header, file.division, 2);
    std::vector<std::uint8_t> out;
    put_chunk(out, "MThd", header);
    for (const smf_track& track : file.tracks)
        put_chunk(out, "MTrk", track_data(track));
    return out;
}

} // namespace orvel_runner::midi
