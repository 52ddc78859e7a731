#pragma once

// The live output: every event of a cycle into the audio server's MIDI buffer, and what does not
// fit kept for the next cycle, so that no note is ever left sounding because its note-off was
// lost.
//
// A cycle writes at most what its buffer holds. An event the buffer refuses waits in fixed
// storage, and so does every later event of that cycle, so order is kept; at the start of the
// next cycle what waits leaves first, at frame 0. Of that, the note-offs that end notes the
// synthesizer has received leave before anything else (a note-off never jumps over a note-on of
// its own note), so an overloaded cycle releases keys as soon as it can. What waits is the only
// thing ever late.
//
// The storage is a byte buffer of fixed size and can fill up. Whatever finds no room is dropped
// and counted, but a note-off of a note the synthesizer has or will have is never dropped: the
// admission rule keeps room for the note-off of every note written or admitted and not yet
// ended (at most 16 channels x 128 notes, 10 KiB), and for the controllers silence() sends.
// A note-on that starts such a note is admitted only with room for its note-off too; when that
// note-off comes it takes the room kept for it, and always fits. The price is that the room kept
// is not there for other events under overload, which then drop a little earlier. A note-off of
// a note whose note-on was dropped is an ordinary event: the synthesizer never had that note.
//
// An event that an empty buffer refuses will never fit; it is dropped rather than block the
// output for ever.
//
// It knows what the synthesizer has received: per channel the notes that sound (note-on written,
// its note-off not yet written) and whether the sustain pedal is down, and at the end silence()
// ends exactly that. Everything runs on the audio thread: no allocation after construction, no
// lock, no system call. The counters and idle() are atomics, for the main thread.

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace zor::keyboard {

// The cycle's output buffer: room for an event of `size` bytes at `frame` (never before the
// frame of the event reserved last), or null when the buffer is full.
class midi_output {
public:
    virtual std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept = 0;

protected:
    ~midi_output() = default;
};

class live_output {
public:
    static constexpr std::size_t waiting_capacity = std::size_t{64} * 1024; // bytes, headers included

    live_output() = default;
    live_output(const live_output&) = delete;
    live_output& operator=(const live_output&) = delete;

    // The start of a cycle: what waits leaves into `out`, note-offs of received notes first.
    // `out` is the cycle's buffer until the next begin().
    void begin(midi_output& out) noexcept;
    // One event of the cycle, frames never decreasing within it. Before the first begin() it waits.
    void write(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size) noexcept;
    // The end: for each channel of the mask (bit c, channel c from 0), a note-off for every note
    // that sounds or will once what waits has left, the sustain pedal lifted where it is down,
    // then All Notes Off. At the cycle's last frame written, by the same rules as write().
    void silence(std::uint16_t channels) noexcept;

    // Nothing waits.
    bool idle() const noexcept { return idle_.load(std::memory_order_acquire); }
    // Events that waited for a later cycle.
    std::size_t late() const noexcept { return late_.load(std::memory_order_relaxed); }
    // Events that found no room and never left.
    std::size_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    // One bit per note of every channel: channel * 128 + note.
    using note_set = std::bitset<std::size_t{16} * 128>;
    struct event_kind;

    bool emit(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size, const event_kind& kind) noexcept;
    void wait(const std::uint8_t* bytes, std::size_t size, const event_kind& kind) noexcept;
    void admitted(const event_kind& kind) noexcept;
    void received(const event_kind& kind) noexcept;
    std::size_t kept_room() const noexcept;
    void leave_waiting() noexcept;

    midi_output* out_ = nullptr;
    bool blocked_ = true;      // an event of this cycle waits, so every later one does
    bool buffer_empty_ = true; // nothing written into this cycle's buffer yet
    std::uint32_t frame_ = 0;  // the last frame written this cycle
    note_set sounding_;        // what the synthesizer has received
    note_set owed_;            // what will sound once everything waiting has left
    std::size_t owed_count_ = 0;
    std::uint16_t pedal_down_ = 0; // per channel, once everything waiting has left
    bool silence_room_kept_ = true;
    std::size_t waiting_size_ = 0;
    std::size_t waiting_note_offs_ = 0;
    std::array<std::uint8_t, waiting_capacity> waiting_; // records: 2-byte header, then the bytes
    std::atomic<bool> idle_{true};
    std::atomic<std::size_t> late_{0};
    std::atomic<std::size_t> dropped_{0};
};

} // namespace zor::keyboard
