#include "chain/note_reader.h"

#include <cstdint>

namespace orvel_runner {

void note_reader::read(const sent_values& values, const orvel_host::t_object* from, std::optional<int> key_note,
                       note_sink& out, std::optional<box_fault>& fault) {
    std::optional<int> started;
    int velocity_before = no_velocity;
    for_each_note_value(values, from, fault, [&](long outlet, int value) {
        if (outlet == velocity_port) {
            velocity_ = value;
            velocity_before = value;
            return;
        }
        const note_kind kind = kind_of_note(velocity_before);
        velocity_before = no_velocity;
        const bool of_the_key = value == key_note;
        const auto n = static_cast<std::size_t>(value);
        if (kind == note_kind::note_off) {
            end_note(value, of_the_key, out);
        } else if (velocity_ > 0 && !(kind == note_kind::pitch_change && sounding_[n])) {
            out.send({static_cast<std::uint8_t>(note_on_status | channel_), static_cast<std::uint8_t>(value),
                      static_cast<std::uint8_t>(velocity_), of_the_key});
            sounding_.set(n);
            ++note_ons_;
            started = value;
        }
        // Else a pitch change to the note that sounds, or with nothing sounding: no change.
    });
    if (started)
        end_notes_but(started, key_note, out);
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

} // namespace orvel_runner
