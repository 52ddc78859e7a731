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
    const note_kind kind = kind_of_note(velocity_before_);
    velocity_before_ = no_velocity;
    const bool of_the_key = value == key_note_;
    const auto n = static_cast<std::size_t>(value);
    if (kind == note_kind::note_off) {
        end_note(value, of_the_key, out);
    } else if (velocity_ > 0 && !(kind == note_kind::pitch_change && sounding_[n])) {
        out.send({static_cast<std::uint8_t>(note_on_status | channel_), static_cast<std::uint8_t>(value),
                  static_cast<std::uint8_t>(velocity_), of_the_key});
        sounding_.set(n);
        ++note_ons_;
        started_ = value;
    }
    // Else a pitch change to the note that sounds, or with nothing sounding: no change.
}

void note_reader::end(note_sink& out) {
    if (started_)
        end_notes_but(started_, key_note_, out);
}

void note_reader::end_all(note_sink& out) {
    end_notes_but(std::nullopt, std::nullopt, out);
}

void note_reader::end_notes_but(std::optional<int> kept, std::optional<int> key_note, note_sink& out) {
    // A line holds a note or two: stop as soon as the last other one has ended.
    std::size_t others = sounding_.count() - (kept && sounding_[static_cast<std::size_t>(*kept)] ? 1 : 0);
    for (int note = 0; others > 0; ++note) {
        if (note != kept && sounding_[static_cast<std::size_t>(note)]) {
            end_note(note, note == key_note, out);
            --others;
        }
    }
}

void note_reader::end_note(int note, bool of_the_key, note_sink& out) {
    const auto n = static_cast<std::size_t>(note);
    if (!sounding_[n])
        return;
    out.send({static_cast<std::uint8_t>(note_off_status | channel_), static_cast<std::uint8_t>(note), 0, of_the_key});
    sounding_.reset(n);
}

} // namespace zor::keyboard
