#pragma once

// A channel's voice of its own: the monophonic voice, with no host between it and the line.
// What a note event makes the voice send is read by the note reader's rules, exactly as the
// values a box of the voice sends, so every binding plays the same line.
//
// The voice's settings are its own (`settings()`); a change takes effect with the next event.
// Nothing allocates after construction: the voice's store has room for every key there is.

#include "MonoVoice.h"
#include "keyboard/note_line.h"
#include "keyboard/note_reader.h"

namespace zor::keyboard {

class voice_line final : public note_line {
public:
    explicit voice_line(int channel) : reader_(channel) {}

    void play(int note, int velocity, note_sink& out) override;
    void clear(note_sink& out) override;

    MonoVoice& voice() noexcept { return voice_; }

private:
    void read(const Transition& transition, std::optional<int> key_note, note_sink& out);

    MonoVoice voice_;
    note_reader reader_;
};

} // namespace zor::keyboard
