#pragma once

// MIDI files built byte by byte, so that a test shows exactly what the reader is given.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smf_bytes {

using bytes = std::vector<std::uint8_t>;

inline bytes join(std::initializer_list<bytes> pieces) {
    bytes all;
    for (const bytes& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

inline bytes big_endian(std::uint32_t value, int size) {
    bytes out;
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    return out;
}

inline bytes chunk(const std::string& type, const bytes& data) {
    return join({bytes(type.begin(), type.end()), big_endian(static_cast<std::uint32_t>(data.size()), 4), data});
}

inline bytes header(int format, int tracks, int division = 96) {
    return chunk("MThd", join({big_endian(format, 2), big_endian(tracks, 2), big_endian(division, 2)}));
}

inline const bytes end_of_track{0x00, 0xFF, 0x2F, 0x00};

// A track chunk of these events, then the end of track after a delta time of one byte.
inline bytes track(const bytes& events, std::uint8_t end_delta = 0) {
    return chunk("MTrk", join({events, {end_delta, 0xFF, 0x2F, 0x00}}));
}

// The header chunk is 14 bytes, so the first track's data starts here.
constexpr std::size_t first_track_data = 22;

} // namespace smf_bytes
