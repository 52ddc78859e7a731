/*
 * Turns the values of one delivery into note messages; the bits of the sounding notes and the last
 * velocity carry over to the next. value() sends a note-on at once and remembers only the last
 * note started, and end() ends the others after it. So a change from 60 to 64 sends the note-on of
 * 64 before the note-off of 60.
 */
#include "keyboard/note_reader.h"

#include <cstdint>

namespace zor::keyboard {

void note_reader::begin(std::optional<int> key_note) noexcept {
    key_note_ = key_note;
    started_.reset();
    velocity_before_ = no_velocity;
}

void note_reader::value(long outlet, int value, note_sink& out) {
    if (outlet == velocity_port) {
        velocity_ = value;
        velocity_before_ = value;
        return;
    }
    // Velocity 100 then 60 is a note-on, 0 then 60 a note-off; the reset below makes a following
    // 64 a pitch change.
    const note_kind kind = kind_of_note(velocity_before_);
    velocity_before_ = no_velocity;
    const bool of_the_key = value == key_note_;
    if (kind == note_kind::note_off) {
        end_note(value, of_the_key, out);
    } else if (velocity_ > 0 && !(kind == note_kind::pitch_change && sounds(value))) {
        out.send({static_cast<std::uint8_t>(note_on_status | channel_), static_cast<std::uint8_t>(value),
                  static_cast<std::uint8_t>(velocity_), of_the_key});
        sounding_[word(value)] |= std::uint64_t{1} << bit(value);
        ++note_ons_;
        started_ = value;
    }
    // Else a pitch change to the note that sounds, or with nothing sounding: no change.
}

void note_reader::end(note_sink& out) {
    // A delivery that started nothing leaves the sounding notes as they are.
    if (started_)
        end_notes_but(started_, key_note_, out);
}

void note_reader::end_all(note_sink& out) {
    end_notes_but(std::nullopt, std::nullopt, out);
}

void note_reader::end_notes_but(std::optional<int> kept, std::optional<int> key_note, note_sink& out) {
    for (std::size_t w = 0; w < sounding_.size(); ++w) {
        std::uint64_t others = sounding_[w];
        if (kept && word(*kept) == w)
            others &= ~(std::uint64_t{1} << bit(*kept));
        // Each pass clears the lowest set bit of the copy, so end_note() may change sounding_
        // meanwhile; bit 3 of word 1 is note 67.
        for (; others != 0; others &= others - 1) {
            const int note = static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(others)));
            end_note(note, note == key_note, out);
        }
    }
}

void note_reader::end_note(int note, bool of_the_key, note_sink& out) {
    if (!sounds(note))
        return;
    out.send({static_cast<std::uint8_t>(note_off_status | channel_), static_cast<std::uint8_t>(note), 0, of_the_key});
    sounding_[word(note)] &= ~(std::uint64_t{1} << bit(note));
}

} // namespace zor::keyboard
