#pragma once

// What a channel plays its keys into: a voice, and whatever follows it, that turns note events
// into note messages. A binding gives its own: the stand-in host's runner a chain of boxes, a
// plug-in of another standard a voice of its own (voice_line.h).

#include "keyboard/note_message.h"

namespace zor::keyboard {

class note_line {
public:
    // One note event (velocity 0 for a release), and what comes of it, into `out`.
    virtual void play(int note, int velocity, note_sink& out) = 0;
    // Forgets every held note and ends whatever still sounds, into `out`.
    virtual void clear(note_sink& out) = 0;

protected:
    ~note_line() = default;
};

} // namespace zor::keyboard
