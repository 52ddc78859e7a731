#pragma once

// A channel of a keyboard through its line: which keys are down, the sustain pedal and the panic
// controllers, turned into the note events the line gets (note_line.h). The one routine every
// binding plays a channel with, rendering a file or live; the line's note messages go through
// the moment's pruning (note_moment.h).
//
// Keys. Each key is in the line at most once, so that one release always ends it and a voice never
// holds more than the 128 keys there are (its store has room for them all from the start). A key
// struck again while it is down is a re-strike: the line gets its release and then its new press,
// so it sounds again with the new velocity, and what sounded in between for no time is pruned. A
// release of a key that is not down changes nothing.
//
// All Notes Off and All Sound Off (controllers 123 and 120): the line is cleared, so its held
// notes are forgotten and the note that sounds ends, and the controller passes on.
//
// The sustain pedal (controller 64, down from 64 on). With `pedal_mode::sustain` the pedal itself
// does not pass on, so the line stays one line on a synthesizer of any kind, and it holds the line
// as on a monophonic synthesizer: a key released while no other key is down stays in the line (it
// keeps sounding) until the pedal lifts or the next key is pressed, which is played first, the kept
// key released right after, so a legato mode still glides; a key released while another is down
// goes at once, so a trill under the pedal hands back to the key that is held. A kept key never
// sounds again once another has taken over. With `pedal_mode::pass` the pedal passes on untouched
// and holds nothing here.

#include "keyboard/note_line.h"
#include "keyboard/note_moment.h"

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace zor::keyboard {

enum class pedal_mode { sustain, pass };

class channel_player {
public:
    // Plays `channel` (0 to 15) into `line`. What the line sends goes through `moment` into `out`;
    // all three must outlive the player.
    channel_player(note_line& line, int channel, pedal_mode pedal, note_moment& moment, note_sink& out);

    // A channel message of this channel, its status byte first. Returns whether it passes on (after
    // what it made the line send): everything but a note event, and the pedal when it sustains here.
    // What the line throws passes through.
    bool play(const std::uint8_t* bytes, std::size_t size);

    // At the end: clears the line, and ends whatever still sounds, into `out` (by default, the
    // player's own). The pedal is forgotten too, so that a player played again afterwards starts
    // as new: the pedal it saw go down may have been lifted while it did not play.
    void finish();
    void finish(note_sink& out);

    // What the line sends from now on, on another occasion than a key (a script line to a box of
    // it), goes through the moment into the player's output.
    void begin_other() noexcept;

    int channel() const noexcept { return channel_; }

private:
    void press(int key, int velocity);
    void release(int key, std::uint8_t release_velocity);
    void pedal(bool down);
    void clear(note_sink& out);
    void feed(note_moment::cause::kind what, int key, int velocity, std::uint8_t release_velocity = 0);

    note_line& line_;
    int channel_;
    pedal_mode pedal_mode_;
    note_moment& moment_;
    note_sink& out_;
    std::bitset<128> down_; // the keys the player holds
    int kept_ = -1;         // the key the pedal holds in the line, if any
    bool pedal_down_ = false;
};

} // namespace zor::keyboard
