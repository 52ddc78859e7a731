#pragma once

// The note messages a channel's line makes, and where they go: the MIDI bytes that a render
// writes into a track and a live binding into a cycle's output.

#include <cstdint>

namespace zor::keyboard {

constexpr int midi_channel_count = 16;
// The ports of a voice, inlets and outlets alike.
constexpr long note_port = 0;
constexpr long velocity_port = 1;
constexpr std::uint8_t note_off_status = 0x80;
constexpr std::uint8_t note_on_status = 0x90;
constexpr std::uint8_t control_change_status = 0xB0;
constexpr std::uint8_t sustain_controller = 64;
constexpr std::uint8_t all_sound_off_controller = 120;
constexpr std::uint8_t all_notes_off_controller = 123;

// A note-on or note-off, its channel in the status byte. `of_the_key` marks a message of the
// note that the key being played became on its way through the line (a transposed key's note
// is still its own).
struct note_message {
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
    bool of_the_key = false;
};

// Where a channel's note messages go, in order.
class note_sink {
public:
    virtual void send(const note_message& message) = 0;

protected:
    ~note_sink() = default;
};

} // namespace zor::keyboard
