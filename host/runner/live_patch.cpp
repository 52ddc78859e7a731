/*
 * Runs the note events of rendered channels through their boxes and copies the other events to the
 * output. process() sets the sink's frame before each event, so what a box sends lands at the
 * frame of its cause. Values sent on the main thread wait in a ring until the next cycle drains
 * it, ahead of the input. A clear request is looked at after the input; from the next cycle on,
 * note events of rendered channels are swallowed while the rest still pass.
 */
#include "live_patch.h"

#include <cstring>

namespace orvel_runner {

// The values boxes sent on the main thread, on their way to the next cycle: a ring of fixed
// size with one writer and one reader. A value that finds the ring full is counted as dropped.
class live_patch::value_queue {
public:
    // The counters only grow and are reduced on use: count 1030 means slot 6. Because the capacity
    // divides the range of size_t, the slots stay in order when a counter wraps.
    static constexpr std::size_t capacity = 1024; // a power of two

    bool push(const orvel_host::sent_value& v) noexcept {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        // The acquire pairs with the release in pop_into(): a slot counts as free only after its
        // value has been copied out.
        if (tail - head_.load(std::memory_order_acquire) == capacity)
            return false;
        values_[tail % capacity] = v;
        // Publishes the value written just before; storing the tail earlier would let the reader
        // see a half-written slot.
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Moves what is queued, up to what `into` holds, into it; false when nothing was queued.
    bool pop_into(sent_values& into) noexcept {
        std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        if (head == tail)
            return false;
        // `n` counts from zero whatever `into` already holds, so the caller must pass an empty
        // batch.
        for (std::size_t n = 0; head != tail && n < sent_values::capacity; ++head, ++n)
            into.add(values_[head % capacity]);
        // Stored once after the whole batch is copied, which keeps the writer out of these slots
        // until then.
        head_.store(head, std::memory_order_release);
        return true;
    }

private:
    std::array<orvel_host::sent_value, capacity> values_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

// Note messages into the cycle's output at the frame of the event that caused them.
class live_patch::output_sink final : public note_sink {
public:
    output_sink(midi_output& out, std::atomic<std::size_t>& dropped) : out_(out), dropped_(dropped) {}

    // Holds for all that is sent until the next call. The input is in time order, so frames never
    // go back, as midi_output::reserve() demands.
    void at(std::uint32_t frame) noexcept { frame_ = frame; }

    void send(const note_message& m) noexcept override {
        const std::uint8_t bytes[] = {m.status, m.note, m.velocity};
        copy(bytes, sizeof bytes);
    }

    void copy(const std::uint8_t* bytes, std::size_t size) noexcept {
        // Room is given for the whole message or not at all, so a full buffer loses complete
        // messages and never cuts one.
        std::uint8_t* room = out_.reserve(frame_, size);
        if (!room) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::memcpy(room, bytes, size);
    }

private:
    midi_output& out_;
    std::atomic<std::size_t>& dropped_;
    std::uint32_t frame_ = 0;
};

live_patch::live_patch(const std::array<orvel_host::t_object*, midi_channel_count>& boxes,
                       const std::array<std::optional<velocity_source>, midi_channel_count>& velocities)
    : queued_(std::make_unique<value_queue>()) {
    for (std::size_t c = 0; c < midi_channel_count; ++c)
        if (boxes[c])
            channels_[c] = std::make_unique<channel_box>(boxes[c], static_cast<int>(c), velocities[c]);
}

// Defined here, where value_queue is complete, as its unique_ptr needs.
live_patch::~live_patch() = default;

void live_patch::queue(const orvel_host::sent_value& v) noexcept {
    if (!queued_->push(v))
        dropped_.fetch_add(1, std::memory_order_relaxed);
}

void live_patch::process(const midi_input& in, midi_output& out) noexcept {
    output_sink sink(out, dropped_);
    // Read once, so the cycle that does the clearing still plays its own events first.
    const bool stopped = cleared_.load(std::memory_order_relaxed);
    // Before the first at() the sink stands at frame 0, so queued values leave at the start of the
    // cycle.
    if (!stopped)
        take_queued(sink);
    const std::size_t count = in.count();
    for (std::size_t i = 0; i < count; ++i) {
        const midi_event_view e = in.event(i);
        sink.at(e.frame);
        // The high half of the status byte is the type, the low half the channel: 0x93 is a
        // note-on for index 3. Other sizes get type 0 and are copied, as is a controller such as
        // 0xB3, even on a rendered channel.
        const int type = e.size == 3 ? e.bytes[0] & 0xF0 : 0;
        channel_box* box =
            type == note_off_status || type == note_on_status ? channels_[e.bytes[0] & 0x0F].get() : nullptr;
        if (!box) {
            sink.copy(e.bytes, e.size);
        } else if (!stopped) {
            // A note-off is played with velocity 0, the same as a note-on of velocity 0; its
            // release velocity is not passed on. The masks keep both numbers within 0 to 127.
            play(*box, e.bytes[1] & 0x7F, type == note_on_status ? e.bytes[2] & 0x7F : 0, sink);
        }
    }
    if (!stopped && clear_requested_.load(std::memory_order_acquire)) {
        // The sink still stands at the last event's frame, or at 0 in a cycle without events, so
        // the note-offs come after all that was played.
        clear_boxes(sink);
        cleared_.store(true, std::memory_order_release);
    }
}

void live_patch::play(channel_box& box, int note, int velocity, output_sink& out) noexcept {
    try {
        box.play(note, velocity, out);
    } catch (...) { // the plug-in threw: the event is lost, the cycle goes on
        // Letting the exception out of a noexcept function would end the program.
        failed_.fetch_add(1, std::memory_order_relaxed);
    }
}

void live_patch::take_queued(output_sink& out) noexcept {
    sent_values values;
    while (queued_->pop_into(values)) {
        // Every box is offered the same batch, in channel order.
        for (const std::unique_ptr<channel_box>& box : channels_)
            if (box)
                box->take(values, out);
        // Emptied for the next round, since pop_into() fills up to a full batch without looking at
        // what is there.
        values = sent_values{};
    }
}

void live_patch::clear_boxes(output_sink& out) noexcept {
    for (const std::unique_ptr<channel_box>& box : channels_) {
        if (!box)
            continue;
        // Caught per box, so the boxes after one that throws are still cleared.
        try {
            box->clear(out);
        } catch (...) {
            failed_.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void live_patch::clear_without_output() {
    // The boxes need a sink to clear into; this one discards their messages.
    class nowhere final : public note_sink {
    public:
        void send(const note_message&) override {}
    } sink;
    for (const std::unique_ptr<channel_box>& box : channels_)
        if (box)
            box->clear(sink);
    cleared_.store(true, std::memory_order_release);
}

} // namespace orvel_runner
