#pragma once

// What one note event makes the voice send, in sending order: the note-off of the note that
// sounded, the new note's velocity, the new note's number, and a note-off after the new note
// (an overlap). Any part may be missing; a note-off is velocity 0, then the note number.
//
// Every hand-over of a monophonic voice has this shape: a plain change ends the old note
// first, an overlap starts the new note before it ends the old one, a pitch change sends a
// number with or without a velocity, and a release only ends a note. So a transition is four
// fixed fields and a mark of the parts it has, built and sent without counting or searching.
//
// The voice decides a transition while it holds its owner's lock and sends it after letting
// go, because a send runs downstream code that may call straight back into the owner. Nothing
// in it allocates.

#include <cstdint>

namespace zor {

class Transition {
public:
    void endFirst(std::int32_t note_number) noexcept {
        ended_first_ = note_number;
        parts_ |= ends_first;
    }

    void velocity(std::int32_t value) noexcept {
        velocity_ = value;
        parts_ |= has_velocity;
    }

    void note(std::int32_t note_number) noexcept {
        note_ = note_number;
        parts_ |= has_note;
    }

    void start(std::int32_t note_number, std::int32_t note_velocity) noexcept {
        velocity(note_velocity);
        note(note_number);
    }

    void endAfter(std::int32_t note_number) noexcept {
        ended_after_ = note_number;
        parts_ |= ends_after;
    }

    // Sends every part, in order, through `send(value)` of the sink it is bound for.
    template <class VelocitySink, class NoteSink>
    void sendTo(VelocitySink& velocity_sink, NoteSink& note_sink) const {
        if ((parts_ & ends_first) != 0) {
            velocity_sink.send(0);
            note_sink.send(ended_first_);
        }
        if ((parts_ & has_velocity) != 0)
            velocity_sink.send(velocity_);
        if ((parts_ & has_note) != 0)
            note_sink.send(note_);
        if ((parts_ & ends_after) != 0) {
            velocity_sink.send(0);
            note_sink.send(ended_after_);
        }
    }

private:
    enum part : std::uint8_t { ends_first = 1, has_velocity = 2, has_note = 4, ends_after = 8 };

    std::int32_t ended_first_ = 0;
    std::int32_t velocity_ = 0;
    std::int32_t note_ = 0;
    std::int32_t ended_after_ = 0;
    std::uint8_t parts_ = 0;
};

} // namespace zor
