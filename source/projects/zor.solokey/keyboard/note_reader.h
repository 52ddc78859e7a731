#pragma once

// The rules by which what a voice sends becomes note messages, written here once: every channel
// of every binding reads its line by them.
//
// A voice sends velocities on its right outlet and note numbers on its left one:
//
// - A note number right after a velocity is a note-on with that velocity, or a note-off when
//   the velocity is 0.
// - A note number sent alone changes the pitch of the sounding note: it is a note-on with the
//   velocity sent last. On a MIDI wire, where pitch has no such meaning, the new note starts and
//   the one it replaces ends at the same moment (legato for a synthesizer that overlaps them).
//   A note number sent alone that is already sounding, or sent while nothing sounds (the last
//   velocity was 0), changes nothing.
// - The same rule covers any note the voice starts while another still sounds and that the
//   voice does not end itself: every note ends, and the line stays a single line.
// - A note-off is sent only for a note that sounds.
//
// What one event makes the voice send is read as one delivery: begin(), value() for each value
// in the order sent (note numbers and velocities 0 to 127), end().

#include "keyboard/note_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zor::keyboard {

// What a note number is, by what came right before it: a velocity above 0, a velocity of 0, or
// none since the last note number (no_velocity).
enum class note_kind { note_on, note_off, pitch_change };
constexpr int no_velocity = -1;

constexpr note_kind kind_of_note(int velocity_before) noexcept {
    if (velocity_before == no_velocity)
        return note_kind::pitch_change;
    return velocity_before > 0 ? note_kind::note_on : note_kind::note_off;
}

// One channel's line.
class note_reader {
public:
    explicit note_reader(int channel) noexcept : channel_(channel) {}

    // A delivery starts. A message of `key_note`, when given, is marked as the key's own.
    void begin(std::optional<int> key_note) noexcept;
    // The next value sent, on `outlet` (note_port or velocity_port), into `out`.
    void value(long outlet, int value, note_sink& out);
    // The delivery is over: a note it started ends every other.
    void end(note_sink& out);
    // Ends every note that sounds.
    void end_all(note_sink& out);

    // The note-ons read so far.
    std::size_t note_ons() const noexcept { return note_ons_; }

private:
    void end_notes_but(std::optional<int> kept, std::optional<int> key_note, note_sink& out);
    void end_note(int note, bool of_the_key, note_sink& out);
    bool sounds(int note) const noexcept { return ((sounding_[word(note)] >> bit(note)) & 1U) != 0; }
    static std::size_t word(int note) noexcept { return static_cast<std::size_t>(note) >> 6U; }
    static unsigned bit(int note) noexcept { return static_cast<unsigned>(note) & 63U; }

    int channel_;
    int velocity_ = 0; // the last velocity sent
    // The notes started and not ended yet, a bit each in two words: the notes that sound are
    // found by their bits, lowest first, without looking at the others.
    std::array<std::uint64_t, 2> sounding_{};
    std::size_t note_ons_ = 0;
    // The delivery's own.
    std::optional<int> key_note_;
    std::optional<int> started_;
    int velocity_before_ = no_velocity;
};

} // namespace zor::keyboard
