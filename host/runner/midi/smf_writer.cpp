/*
 * Builds MIDI track chunks byte by byte, and the header that goes before them. A put turns an
 * absolute tick into a delta from tick_, then appends the status, a length where the event needs
 * one, and the data to chunk_. Events must come in tick order, and end() comes last because it
 * fills in the chunk length left as zeros at the start. Only then can a track_reader read events()
 * or the writer's view() through to the end.
 */
#include "midi/smf_writer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace orvel_runner::midi {
namespace {

// The largest value a variable-length quantity of four bytes holds.
constexpr std::uint64_t largest_quantity = 0x0FFFFFFF;
constexpr std::size_t chunk_header_size = 8;
constexpr std::uint8_t filler_text[] = {meta_status, text_type, 0};
constexpr std::uint8_t end_of_track[] = {meta_status, end_of_track_type, 0};

void put_big_endian(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        at[i] = static_cast<std::uint8_t>(value);
}

// Counts seven bits to a byte: 200 is above 0x7F, leaves 1 after the shift and so takes 2 bytes.
std::size_t quantity_size(std::uint64_t value) noexcept {
    std::size_t size = 1;
    for (; value > 0x7F && size < 4; value >>= 7)
        ++size;
    return size;
}

} // namespace

// A note-on 200 ticks after the last event takes 2 bytes of delta time, 1 of status and 2 of data:
// 5.
std::size_t written_size(const event_view& e, std::uint64_t delta) noexcept {
    const std::size_t meta_type = e.status == meta_status ? 1 : 0;
    const std::size_t length = e.status >= sysex_status ? quantity_size(e.size) : 0;
    return quantity_size(delta) + 1 + meta_type + length + e.size;
}

track_writer::track_writer(std::size_t expected_size) : chunk_{'M', 'T', 'r', 'k', 0, 0, 0, 0} {
    chunk_.reserve(chunk_header_size + expected_size);
}

void track_writer::put_quantity(std::uint64_t value, const char* what) {
    if (value > largest_quantity)
        throw smf_write_error(std::string(what) + ' ' + std::to_string(value) + " is too large for a MIDI file");
    std::uint8_t bytes[4];
    std::size_t size = 0;
    // Leading groups of zeros are skipped until a byte has been stored: 200 becomes 0x81 0x48, and
    // 0 still gets its one byte below.
    for (int shift = 21; shift > 0; shift -= 7)
        if (size > 0 || (value >> shift) != 0)
            bytes[size++] = static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x7F));
    bytes[size++] = static_cast<std::uint8_t>(value & 0x7F);
    chunk_.insert(chunk_.end(), bytes, bytes + size);
}

// A gap longer than one delta time can hold is bridged by empty text events, which no player
// acts on.
void track_writer::put_delta(std::uint64_t to) {
    // This also keeps the unsigned `to - tick_` below from wrapping.
    if (to < tick_)
        throw smf_write_error("event at tick " + std::to_string(to) + " after one at tick " + std::to_string(tick_));
    // A gap of 0x10000000 writes one filler 0x0FFFFFFF ticks on and leaves a delta of 1; a gap of
    // exactly 0x0FFFFFFF needs no filler.
    for (; to - tick_ > largest_quantity; tick_ += largest_quantity) {
        put_quantity(largest_quantity, "delta time");
        chunk_.insert(chunk_.end(), std::begin(filler_text), std::end(filler_text));
    }
    put_quantity(to - tick_, "delta time");
    tick_ = to;
}

void track_writer::put(const event_view& e) {
    put_delta(e.tick);
    chunk_.push_back(e.status);
    if (e.status == meta_status)
        chunk_.push_back(e.meta_type);
    if (e.status >= sysex_status)
        put_quantity(e.size, "event length");
    chunk_.insert(chunk_.end(), e.data, e.data + e.size);
}

// `second` is left out for the messages that have one data byte. A local array is enough, as put
// copies the bytes before it returns.
void track_writer::put_channel(std::uint64_t tick, std::uint8_t status, std::uint8_t first, std::uint8_t second) {
    const std::uint8_t data[] = {first, second};
    put({tick, status, 0, data, static_cast<std::uint32_t>(channel_data_size(status))});
}

void track_writer::end(std::uint64_t end_tick) {
    put_delta(std::max(end_tick, tick_));
    chunk_.insert(chunk_.end(), std::begin(end_of_track), std::end(end_of_track));
    const std::size_t size = chunk_.size() - chunk_header_size;
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw smf_write_error("a track of " + std::to_string(size) + " bytes is too large for a MIDI file");
    put_big_endian(chunk_.data() + 4, static_cast<std::uint32_t>(size), 4);
}

// Points into chunk_, so a later put or end may leave it dangling. With offset 0, a reader's error
// offsets count from the first event byte, not from the start of a file.
track_bytes track_writer::events() const noexcept {
    return {chunk_.data() + chunk_header_size, chunk_.data() + chunk_.size(), 0, tick_};
}

smf_writer::smf_writer(std::uint16_t format, std::uint16_t division, const std::vector<std::size_t>& expected_sizes)
    : format_(format), division_(division) {
    // The header's track count field is two bytes wide.
    if (expected_sizes.size() > 0xFFFF)
        throw smf_write_error(std::to_string(expected_sizes.size()) + " tracks are too many for a MIDI file");
    header_ = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put_big_endian(header_.data() + 8, format, 2);
    put_big_endian(header_.data() + 10, static_cast<std::uint32_t>(expected_sizes.size()), 2);
    put_big_endian(header_.data() + 12, division, 2);
    tracks_.reserve(expected_sizes.size());
    for (const std::size_t size : expected_sizes)
        tracks_.emplace_back(size);
}

smf_view smf_writer::view() const {
    std::vector<track_bytes> tracks;
    tracks.reserve(tracks_.size());
    for (const track_writer& track : tracks_)
        tracks.push_back(track.events());
    return {format_, division_, std::move(tracks)};
}

} // namespace orvel_runner::midi
