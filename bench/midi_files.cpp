/*
 * Builds MIDI files in memory from a pseudo-random stream with a fixed seed. Each track collects
 * its events in a buffer of its own, which codes delta times and running status, and is copied
 * behind the file header only once complete, because a chunk states its length before its data.
 * The order of draws is part of the result: one more or one fewer changes the music after it.
 */
#include "midi_files.h"

#include <string>

namespace zor::bench {
namespace {

using bytes = std::vector<std::uint8_t>;

// Ticks per quarter note, so a length of 120 is a sixteenth.
constexpr std::uint16_t division = 480;

class numbers {
public:
    // Gives 0 to n - 1; n must not be 0. The shift keeps the top 31 bits, because the low bits of
    // a generator that wraps at a power of two repeat after short periods.
    std::uint32_t below(std::uint32_t n) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state_ >> 33) % n;
    }

private:
    std::uint64_t state_ = 25;
};

// Most significant byte first, as MIDI files store numbers: 480 in two bytes is 01 E0.
void put_big_endian(bytes& out, std::uint32_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A track's events with running status, and its chunk once it ends.
class track_bytes {
public:
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t first, std::uint8_t second) {
        put_delta(delta);
        if (status != running_)
            data_.push_back(status);
        running_ = status;
        data_.push_back(first);
        if ((status & 0xF0) != 0xC0) // a program change has one data byte
            data_.push_back(second);
    }
    // The length goes out as a single byte, so contents must stay under 128 bytes.
    void meta(std::uint32_t delta, std::uint8_t type, const bytes& contents) {
        put_delta(delta);
        data_.insert(data_.end(), {0xFF, type, static_cast<std::uint8_t>(contents.size())});
        data_.insert(data_.end(), contents.begin(), contents.end());
        // A meta event cancels running status, so the next channel event has to write its status
        // byte again.
        running_ = 0;
    }
    void name(const std::string& text) { meta(0, 0x03, bytes(text.begin(), text.end())); }
    void append_chunk(bytes& file, std::uint32_t end_delta = 0) {
        // The end-of-track event goes in before the size is taken, so the chunk length covers it.
        // It also stays in data_, so a track is appended once.
        meta(end_delta, 0x2F, {});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        put_big_endian(file, static_cast<std::uint32_t>(data_.size()), 4);
        file.insert(file.end(), data_.begin(), data_.end());
    }

private:
    // Seven bits a byte, high group first, with the top bit set on all but the last: 480 is 3 *
    // 128 + 96, written 83 60.
    void put_delta(std::uint32_t ticks) {
        if (ticks >= 1u << 14)
            data_.push_back(static_cast<std::uint8_t>(0x80 | (ticks >> 14 & 0x7F)));
        if (ticks >= 1u << 7)
            data_.push_back(static_cast<std::uint8_t>(0x80 | (ticks >> 7 & 0x7F)));
        data_.push_back(static_cast<std::uint8_t>(ticks & 0x7F));
    }

    bytes data_;
    std::uint8_t running_ = 0;
};

bytes header(std::uint16_t format, std::uint16_t tracks) {
    bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put_big_endian(file, format, 2);
    put_big_endian(file, tracks, 2);
    put_big_endian(file, division, 2);
    return file;
}

void append_tempo_track(bytes& file, std::uint32_t length) {
    track_bytes tempo;
    tempo.name("tempo");
    tempo.meta(0, 0x58, {4, 2, 24, 8});
    tempo.meta(0, 0x51, {0x07, 0xA1, 0x20});
    tempo.append_chunk(file, length);
}

} // namespace

std::vector<std::uint8_t> band_file(std::size_t note_events) {
    numbers n;
    track_bytes chords;
    track_bytes bass;
    chords.name("chords");
    bass.name("bass");
    chords.channel(0, 0xC0, 0, 0);
    std::size_t events = 0;
    std::uint32_t tick = 0;
    std::uint32_t bass_tick = 0;
    while (events < note_events) {
        // Four chords struck and released, then four bass notes over the same time.
        const std::uint32_t from = tick;
        for (int c = 0; c < 4; ++c) {
            std::uint8_t notes[5];
            const std::uint32_t size = 1 + n.below(5);
            const std::uint32_t root = 48 + n.below(24);
            for (std::uint32_t i = 0; i < size; ++i) {
                // Neighbours lie at least two semitones apart, so no chord holds a note twice and
                // each release has one match. From root 48 the second note is 51 or 52, after 48
                // or 49.
                notes[i] = static_cast<std::uint8_t>(root + 3 * i + n.below(2));
                chords.channel(0, 0x90, notes[i], static_cast<std::uint8_t>(40 + n.below(88)));
            }
            const std::uint32_t length = 120 + 120 * n.below(4);
            // The first release carries the chord's whole length and the others a delta of 0, so
            // all notes end together.
            for (std::uint32_t i = 0; i < size; ++i)
                chords.channel(i == 0 ? length : 0, 0x90, notes[i], 0);
            if (n.below(8) == 0)
                chords.channel(0, 0xB0, 1, static_cast<std::uint8_t>(n.below(128)));
            const std::uint32_t rest = 60 * n.below(3);
            // This controller's delta carries the rest, keeping the chord track level with tick.
            // It can be left out only after the fourth chord with no rest, when there is no time
            // to carry.
            if (c < 3 || rest > 0)
                chords.channel(rest, 0xB0, 11, static_cast<std::uint8_t>(100 + n.below(28)));
            tick += length + rest;
            events += std::size_t{2} * size;
        }
        for (std::uint32_t at = from; at < tick && events < note_events; at += 240) {
            const auto note = static_cast<std::uint8_t>(28 + n.below(12));
            bass.channel(at - bass_tick, 0x91, note, static_cast<std::uint8_t>(70 + n.below(50)));
            bass.channel(200, 0x91, note, 0);
            bass_tick = at + 200;
            events += 2;
        }
    }
    // The track count must match the three chunks appended below.
    bytes file = header(1, 3);
    append_tempo_track(file, tick);
    chords.append_chunk(file);
    bass.append_chunk(file);
    return file;
}

std::vector<std::uint8_t> drum_file(std::size_t hits) {
    numbers n;
    track_bytes drums;
    drums.name("drums");
    for (std::size_t i = 0; i < hits; ++i)
        drums.channel(n.below(4) == 0 ? 0 : 60 * (1 + n.below(2)), 0x99, static_cast<std::uint8_t>(35 + n.below(47)),
                      static_cast<std::uint8_t>(30 + n.below(98)));
    bytes file = header(0, 1);
    // The track ends one quarter note after the last hit.
    drums.append_chunk(file, 480);
    return file;
}

} // namespace zor::bench
