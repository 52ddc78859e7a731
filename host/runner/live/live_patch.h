#pragma once

// The live path: one process cycle of MIDI events through a chain per rendered channel, on the
// audio thread, by the keyboard's cycle (keyboard/keyboard_cycle.h): note events, the pedal and
// the panic controllers of a rendered channel through its player into its chain, what the box
// sends at the event's own frame, every other event copied through, nothing lost.
//
// The cycle allocates nothing, makes no system call and takes no lock but the boxes' own: its
// state is fixed storage, its counters and flags atomics. Script lines of the note path (a
// number, a list, `clear`) for a live box are queued by the main thread in a fixed ring and
// delivered by the next cycle at its start, so the box's lock is only ever taken on the audio
// thread; what the boxes send for them is handed back to the main thread to be printed, as are
// console lines shown on the audio thread. A full ring refuses the line; the main thread says so.
//
// Stopping: the main thread asks for a clear and waits; the next cycle clears every box, sends
// the note-offs that follow, ends every note the synthesizer still sounds on the rendered
// channels, lifts their pedal and sends All Notes Off there, and from then on passes only the
// events of other channels.

#include "chain/channel_box.h"
#include "chain/keyboard_names.h"

#include "orvel_host/console.h"
#include "orvel_host/patch.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvel_runner {

// The cycle's input, in time order.
class midi_input {
public:
    virtual std::size_t count() const noexcept = 0;
    virtual midi_event_view event(std::size_t index) const noexcept = 0;

protected:
    ~midi_input() = default;
};

// A script line of the note path for a live box (a number, a list, `clear`), ready to deliver
// without looking anything up: its selector interned, its atoms in the line.
struct queued_line {
    static constexpr std::size_t max_atoms = 8;

    orvel_host::inlet_handle to;
    orvel_host::t_symbol* selector;
    std::size_t count;
    std::array<orvel_host::t_atom, max_atoms> atoms;
};

class live_patch {
public:
    // chains[c]: the chain that plays channel c (from 0), as make_chain() made it, or none for a
    // channel that passes through. Throws std::invalid_argument as channel_box does.
    explicit live_patch(const std::array<chain_links, midi_channel_count>& chains,
                        pedal_mode pedal = pedal_mode::sustain);
    ~live_patch();
    live_patch(const live_patch&) = delete;
    live_patch& operator=(const live_patch&) = delete;

    // The audio thread, once per cycle.
    void process(const midi_input& in, midi_output& out) noexcept;

    // Whether the calling thread is running a cycle now.
    static bool in_cycle() noexcept;

    // The main thread: a script line for the next cycle to deliver. False when the ring is full.
    bool queue(const queued_line& line) noexcept;
    // For the outlet observer, on the main thread: a value a box sent outside a cycle.
    void queue(const orvel_host::sent_value& v) noexcept;
    // For the console observer, on the audio thread: a line to be printed by the main thread.
    void hand_over(const orvel_host::console_line& line) noexcept;

    // The main thread: what the cycles handed back since the last call, in order: the values
    // the boxes sent for queued lines, and console lines.
    struct handed_back {
        std::vector<orvel_host::sent_value> values;
        std::vector<orvel_host::console_line> lines;
    };
    handed_back take_handed_back();

    // The main thread: the next cycle clears every box; cleared() tells when what that sends
    // has left.
    void request_clear() noexcept { clear_requested_.store(true, std::memory_order_release); }
    bool cleared() const noexcept { return cleared_.load(std::memory_order_acquire); }
    // The main thread, with no cycle running and none to come (the audio server went away):
    // clears every box with nobody to send the note-offs to.
    void clear_without_output();

    // Read with no cycle running.
    std::size_t late() const noexcept { return cycle_->late(); }
    std::size_t dropped() const noexcept { return cycle_->dropped(); }
    std::size_t refused() const noexcept { return refused_.load(std::memory_order_relaxed); }
    std::size_t failed_events() const noexcept {
        return cycle_->failed_events() + failed_.load(std::memory_order_relaxed);
    }
    // The chain of channel c (from 0), null for one that passes through.
    const channel_box* channel(int c) const noexcept;

private:
    template <class T, std::size_t Capacity>
    class ring;
    struct console_text;

    void take_queued() noexcept;
    void deliver(const queued_line& line) noexcept;
    void take(const sent_values& values) noexcept;

    std::array<std::unique_ptr<channel_box>, midi_channel_count> chains_; // per channel, none where it passes
    std::unique_ptr<keyboard_cycle> cycle_;                               // plays into the chains: after them
    std::unique_ptr<ring<queued_line, 256>> lines_;
    std::unique_ptr<ring<orvel_host::sent_value, 1024>> values_;
    std::unique_ptr<ring<orvel_host::sent_value, 1024>> printed_;
    std::unique_ptr<ring<console_text, 64>> console_;
    sent_values sent_;
    std::atomic<bool> clear_requested_{false};
    std::atomic<bool> cleared_{false};
    bool clearing_ = false; // the audio thread's: the boxes are cleared, the output not out yet
    std::atomic<std::size_t> refused_{0};
    std::atomic<std::size_t> failed_{0};
};

} // namespace orvel_runner
