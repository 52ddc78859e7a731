/*
 * Hands a key event to the voice and reads the transition it returns through the note reader into
 * the sink, as one delivery. The reader keeps its sounding notes between calls, so both play() and
 * clear() go through it.
 */
#include "keyboard/voice_line.h"

#include <cstdint>

namespace zor::keyboard {

namespace {

// One outlet of the voice, into the reader.
struct outlet_into_reader {
    long outlet;
    note_reader& reader;
    note_sink& out;

    void send(std::int32_t value) { reader.value(outlet, static_cast<int>(value), out); }
};

} // namespace

void voice_line::play(int note, int velocity, note_sink& out) {
    read(voice_.noteEvent({note, velocity}), note, out);
}

void voice_line::clear(note_sink& out) {
    read(voice_.clear(), std::nullopt, out);
    // Ends what the reader still has sounding, whether or not the voice sent a release for it.
    reader_.end_all(out);
}

void voice_line::read(const Transition& transition, std::optional<int> key_note, note_sink& out) {
    outlet_into_reader velocities{velocity_port, reader_, out};
    outlet_into_reader notes{note_port, reader_, out};
    reader_.begin(key_note);
    transition.sendTo(velocities, notes);
    reader_.end(out);
}

} // namespace zor::keyboard
