#pragma once

// A channel of a keyboard through its box: which keys are down, the sustain pedal and the panic
// controllers, turned into the note events the box gets. The one routine that `render` and
// `live` both play a channel with; what the box sends back passes through its chain and becomes
// note messages (channel_box.h), through the moment's pruning (note_moment.h).
//
// Keys. Each key is in the box at most once, so that one release always ends it and a box never
// holds more than the 128 keys there are (its store has room for them all from the start). A key
// struck again while it is down is a re-strike: the box gets its release and then its new press,
// so it sounds again with the new velocity, and what sounded in between for no time is pruned. A
// release of a key that is not down changes nothing.
//
// All Notes Off and All Sound Off (controllers 123 and 120): the box is cleared, so its held
// notes are forgotten and the note that sounds ends, and the controller passes on.
//
// The sustain pedal (controller 64, down from 64 on). With `pedal_mode::sustain` the pedal itself
// does not pass on, so the line stays one line on a synthesizer of any kind, and it holds the line
// as on a monophonic synthesizer: a key released while no other key is down stays in the box (it
// keeps sounding) until the pedal lifts or the next key is pressed, which is played first, the kept
// key released right after, so a legato mode still glides; a key released while another is down
// goes at once, so a trill under the pedal hands back to the key that is held. A kept key never
// sounds again once another has taken over. With `pedal_mode::pass` the pedal passes on untouched
// and holds nothing here.

#include "chain/channel_box.h"
#include "chain/note_moment.h"

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace orvel_runner {

enum class pedal_mode { sustain, pass };

class channel_player {
public:
    // Throws std::invalid_argument as channel_box does. What the chain sends goes through `moment`
    // into `out`; both must outlive the player, and the boxes too.
    channel_player(const chain_links& chain, int channel, pedal_mode pedal, note_moment& moment, note_sink& out);

    // A channel message of this channel, its status byte first. Returns whether it passes on (after
    // what it made the box send): everything but a note event, and the pedal when it sustains here.
    // What the plug-in throws passes through.
    bool play(const std::uint8_t* bytes, std::size_t size);

    // Values the boxes sent on another occasion (a script line), in the order they were sent.
    void take(const sent_values& values);

    // At the end: clears the box, and ends whatever still sounds, into `out` (by default, the
    // player's own).
    void finish();
    void finish(note_sink& out);

    const channel_box& box() const noexcept { return box_; }

private:
    void press(int key, int velocity);
    void release(int key, std::uint8_t release_velocity);
    void pedal(bool down);
    void clear(note_sink& out);
    void feed(note_moment::cause::kind what, int key, int velocity, std::uint8_t release_velocity = 0);

    channel_box box_;
    pedal_mode pedal_mode_;
    note_moment& moment_;
    note_sink& out_;
    std::bitset<128> down_; // the keys the player holds
    int kept_ = -1;         // the key the pedal holds in the box, if any
    bool pedal_down_ = false;
};

} // namespace orvel_runner
