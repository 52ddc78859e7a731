#pragma once

// The live path: one process cycle of MIDI events through a box per rendered channel, on the
// audio thread.
//
// Each note event (note-on or note-off) of a rendered channel goes through that channel's box
// (box_notes.h) and what the box sends leaves at the event's own frame, so the path adds no
// latency; every other event is copied through unchanged at its frame. Events keep their order.
//
// The cycle allocates nothing, makes no system call and takes no lock but the boxes' own: its
// state is fixed storage, its counters and flags atomics. What the boxes send for script lines
// on the main thread (a `clear`, a `list`) reaches the cycle through a fixed single-producer
// queue and leaves at the start of the next cycle. What cannot leave (the output buffer is
// full) is dropped and counted, as is what the queue cannot hold; the main thread reports both.
//
// Stopping: the main thread asks for a clear and waits; the next cycle clears every box, sends
// the note-offs that follows, and from then on passes only the events of other channels.

#include "box_notes.h"

#include "orvel_host/patch.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvel_runner {

// One MIDI event of a cycle: a whole message at a frame offset from the cycle's start.
struct midi_event_view {
    std::uint32_t frame;
    const std::uint8_t* bytes;
    std::size_t size;
};

// The cycle's input, in time order.
class midi_input {
public:
    virtual std::size_t count() const noexcept = 0;
    virtual midi_event_view event(std::size_t index) const noexcept = 0;

protected:
    ~midi_input() = default;
};

// The cycle's output: room for an event of `size` bytes at `frame` (never before the frame of
// the event reserved last), or null when the buffer is full.
class midi_output {
public:
    virtual std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept = 0;

protected:
    ~midi_output() = default;
};

class live_patch {
public:
    // boxes[c]: the box that plays channel c (from 0), or null for a channel that passes through;
    // velocities[c], where its notes' velocities come from when they pass through a chain (none:
    // the box's own). Throws std::invalid_argument when a box lacks the inlets a note event needs.
    explicit live_patch(const std::array<orvel_host::t_object*, midi_channel_count>& boxes,
                        const std::array<std::optional<velocity_source>, midi_channel_count>& velocities = {});
    ~live_patch();
    live_patch(const live_patch&) = delete;
    live_patch& operator=(const live_patch&) = delete;

    // The audio thread, once per cycle.
    void process(const midi_input& in, midi_output& out) noexcept;

    // For the outlet observer, on the main thread: a value a box sent outside a cycle.
    void queue(const orvel_host::sent_value& v) noexcept;

    // The main thread: the next cycle clears every box; cleared() tells when it has.
    void request_clear() noexcept { clear_requested_.store(true, std::memory_order_release); }
    bool cleared() const noexcept { return cleared_.load(std::memory_order_acquire); }
    // The main thread, with no cycle running and none to come (the audio server went away):
    // clears every box with nobody to send the note-offs to.
    void clear_without_output();

    std::size_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }
    std::size_t failed_events() const noexcept { return failed_.load(std::memory_order_relaxed); }
    // With no cycle running: the box of channel c (from 0), null for one that passes through.
    const channel_box* channel(int c) const noexcept { return channels_[static_cast<std::size_t>(c)].get(); }

private:
    class output_sink;
    class value_queue;

    void take_queued(output_sink& out) noexcept;
    void clear_boxes(output_sink& out) noexcept;
    void play(channel_box& box, int note, int velocity, output_sink& out) noexcept;

    std::array<std::unique_ptr<channel_box>, midi_channel_count> channels_;
    std::unique_ptr<value_queue> queued_;
    std::atomic<bool> clear_requested_{false};
    std::atomic<bool> cleared_{false};
    std::atomic<std::size_t> dropped_{0};
    std::atomic<std::size_t> failed_{0};
};

} // namespace orvel_runner
