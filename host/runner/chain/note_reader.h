#pragma once

// The rules by which what a box that plays notes sends becomes note messages, written here
// once: `render` and `live` read every channel's line by them, at the end of its chain.
//
// Such a box sends velocities on its right outlet and note numbers on its left one:
//
// - A note number right after a velocity is a note-on with that velocity, or a note-off when
//   the velocity is 0.
// - A note number sent alone changes the pitch of the sounding note: it is a note-on with the
//   velocity sent last. On a MIDI wire, where pitch has no such meaning, the new note starts and
//   the one it replaces ends at the same moment (legato for a synthesizer that overlaps them).
//   A note number sent alone that is already sounding, or sent while nothing sounds (the last
//   velocity was 0), changes nothing.
// - The same rule covers any note the box starts while another still sounds and that the box
//   does not end itself: every note ends, and the line stays a single line.
// - A note-off is sent only for a note that sounds.

#include "chain/note_message.h"
#include "chain/sent_values.h"

#include <bitset>
#include <cstddef>
#include <optional>

namespace orvel_runner {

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

    // The notes `from` sent among `values` during one delivery, in order, into `out`. A message
    // of `key_note`, when given, is marked as the key's own.
    void read(const sent_values& values, const orvel_host::t_object* from, std::optional<int> key_note, note_sink& out,
              std::optional<box_fault>& fault);

    // Ends every note that sounds.
    void end_all(note_sink& out);

    // The note-ons read so far.
    std::size_t note_ons() const noexcept { return note_ons_; }

private:
    void end_notes_but(std::optional<int> kept, std::optional<int> key_note, note_sink& out);
    void end_note(int note, bool of_the_key, note_sink& out);

    int channel_;
    int velocity_ = 0;          // the last velocity sent
    std::bitset<128> sounding_; // the notes started and not ended yet
    std::size_t note_ons_ = 0;
};

} // namespace orvel_runner
