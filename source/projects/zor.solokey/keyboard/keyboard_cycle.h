#pragma once

// One process cycle of a keyboard's MIDI events: each channel message of a played channel goes
// through that channel's player (channel_player.h), whose line's notes leave at the event's own
// frame, so nothing adds latency; every other event is copied through unchanged at its frame.
// Events keep their order, and the notes of one frame are pruned as one moment (note_moment.h).
// What does not fit into the cycle's output buffer waits and leaves first in the next cycle, and
// no note-off is ever lost (live_output.h).
//
// The routine every live binding runs on its audio thread: fixed storage, no allocation after
// the players are added, no lock, no system call. What a line throws loses that event only; it
// is counted.

#include "keyboard/channel_player.h"
#include "keyboard/live_output.h"
#include "keyboard/note_line.h"
#include "keyboard/note_moment.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zor::keyboard {

// One MIDI event of a cycle: a whole message at a frame offset from the cycle's start.
struct midi_event_view {
    std::uint32_t frame;
    const std::uint8_t* bytes;
    std::size_t size;
};

class keyboard_cycle {
public:
    keyboard_cycle() = default;
    keyboard_cycle(const keyboard_cycle&) = delete;
    keyboard_cycle& operator=(const keyboard_cycle&) = delete;

    // Before the first cycle: channel `channel` (0 to 15) is played into `line`, which must
    // outlive the cycle.
    void play_channel(int channel, note_line& line, pedal_mode pedal);

    // Within a cycle: only the channels of the mask (bit c, channel c from 0) are played from now
    // on, the others pass through; a player left out is cleared first. All are played at first.
    void select(std::uint16_t channels) noexcept;

    // A cycle: begin() with its output buffer, event() for each input event in time order,
    // end(). With `players_on` false the events of played channels are left out.
    void begin(midi_output& out) noexcept;
    void event(const midi_event_view& e, bool players_on = true) noexcept;
    void end() noexcept;

    // Within a cycle: clears every player's line, its note-offs at the last frame written.
    void clear_players() noexcept;
    // Within a cycle, at the end of play: also ends every note the synthesizer still sounds on
    // the played channels, lifts their pedal and sends All Notes Off there.
    void silence() noexcept;
    // With no cycle running and none to come: clears every line with nobody to send to.
    void clear_without_output();

    // The player of a channel, null for one that passes through (selected or not).
    channel_player* player(int channel) noexcept;
    // The moment the players' notes go through (for what a line sends on another occasion).
    note_moment& moment() noexcept { return moment_; }

    bool idle() const noexcept { return output_.idle(); }
    std::size_t late() const noexcept { return output_.late(); }
    std::size_t dropped() const noexcept { return output_.dropped(); }
    // Events lost because a line threw.
    std::size_t failed_events() const noexcept { return failed_.load(std::memory_order_relaxed); }
    // A bit for each played channel.
    std::uint16_t played_channels() const noexcept { return played_; }

private:
    // Note messages into the output at the frame of the event that caused them.
    class output_sink final : public note_sink {
    public:
        explicit output_sink(live_output& out) noexcept : out_(out) {}
        void at(std::uint32_t frame) noexcept { frame_ = frame; }
        std::uint32_t frame() const noexcept { return frame_; }
        void send(const note_message& m) noexcept override;

    private:
        live_output& out_;
        std::uint32_t frame_ = 0;
    };

    template <class Fn>
    void guarded(Fn&& fn) noexcept;

    live_output output_;
    note_moment moment_;
    output_sink sink_{output_};
    std::array<std::optional<channel_player>, midi_channel_count> players_;
    std::uint16_t played_ = 0;
    std::uint16_t selected_ = 0xFFFF;
    std::atomic<std::size_t> failed_{0};
};

} // namespace zor::keyboard
