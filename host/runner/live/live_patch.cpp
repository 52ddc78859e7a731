/*
 * Plays cycles of MIDI events through the chains of the rendered channels and carries data between
 * the audio thread and the main thread. Two rings bring script lines and sent values to the cycle,
 * and two more take values and console text back to take_handed_back(). process() takes what is
 * queued first, then plays the input, then looks for a clear request. Once a clear has begun,
 * later cycles take nothing from the queues and only pass events on.
 */
#include "live/live_patch.h"

#include <algorithm>
#include <cstring>

namespace orvel_runner {

namespace {

// One flag per thread, so in_cycle() answers for the caller alone: the main thread reads false
// even while the audio thread is inside process().
thread_local bool running_cycle = false;

class cycle_scope {
public:
    cycle_scope() noexcept { running_cycle = true; }
    ~cycle_scope() { running_cycle = false; }
    cycle_scope(const cycle_scope&) = delete;
    cycle_scope& operator=(const cycle_scope&) = delete;
};

} // namespace

// A ring of fixed size with one writer and one reader, each on a thread of its own.
template <class T, std::size_t Capacity>
class live_patch::ring {
    // The counters run on without being reduced and may wrap. Only a capacity that divides the
    // range of size_t keeps `% Capacity` stepping from slot to slot across the wrap.
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    bool push(const T& item) noexcept {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        // Unsigned subtraction gives the fill even after a wrap: tail 300 and head 44 make 256, a
        // full ring of 256. The acquire pairs with the release in pop(), so the reader is done
        // with a slot before it is written again.
        if (tail - head_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[tail % Capacity] = item;
        // Released only after the item is written, so a reader that sees the new tail also sees
        // the whole item.
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The oldest item, or null when there is none; pop() lets it go.
    const T* front() const noexcept {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        // The pointer stays good until pop(), because the writer cannot reuse the slot before the
        // head moves past it.
        return head == tail_.load(std::memory_order_acquire) ? nullptr : &items_[head % Capacity];
    }
    // Does not check for an empty ring: call it only after front() gave an item, or the head
    // overtakes the tail.
    void pop() noexcept { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<T, Capacity> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

// A console line in fixed storage; a longer text is cut.
struct live_patch::console_text {
    orvel_host::t_object* owner;
    enum orvel_host::console_line::kind kind;
    std::size_t size;
    std::array<char, 256> text;
};

live_patch::live_patch(const std::array<chain_links, midi_channel_count>& chains, pedal_mode pedal)
    : cycle_(std::make_unique<keyboard_cycle>()), lines_(std::make_unique<ring<queued_line, 256>>()),
      values_(std::make_unique<ring<orvel_host::sent_value, 1024>>()),
      printed_(std::make_unique<ring<orvel_host::sent_value, 1024>>()),
      console_(std::make_unique<ring<console_text, 64>>()) {
    for (std::size_t c = 0; c < midi_channel_count; ++c) {
        if (chains[c].empty())
            continue;
        chains_[c] = std::make_unique<channel_box>(chains[c], static_cast<int>(c));
        cycle_->play_channel(static_cast<int>(c), *chains_[c], pedal);
    }
}

// Defined here because ring and console_text are complete only in this file, and unique_ptr needs
// the complete type to delete them.
live_patch::~live_patch() = default;

bool live_patch::in_cycle() noexcept {
    return running_cycle;
}

const channel_box* live_patch::channel(int c) const noexcept {
    return chains_[static_cast<std::size_t>(c)].get();
}

bool live_patch::queue(const queued_line& line) noexcept {
    if (lines_->push(line))
        return true;
    refused_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void live_patch::queue(const orvel_host::sent_value& v) noexcept {
    if (!values_->push(v))
        refused_.fetch_add(1, std::memory_order_relaxed);
}

void live_patch::hand_over(const orvel_host::console_line& line) noexcept {
    // A text of 300 characters keeps its first 256. No terminator is stored, so the size must
    // travel with the characters.
    console_text text{line.owner, line.kind, std::min(line.text.size(), std::size_t{256}), {}};
    std::memcpy(text.text.data(), line.text.data(), text.size);
    console_->push(text); // a line that finds the ring full is not shown
}

live_patch::handed_back live_patch::take_handed_back() {
    handed_back back;
    // Each item is copied before pop() frees its slot. Order holds within the values and within
    // the lines, but not between the two.
    for (const orvel_host::sent_value* v; (v = printed_->front()) != nullptr; printed_->pop())
        back.values.push_back(*v);
    for (const console_text* t; (t = console_->front()) != nullptr; console_->pop())
        back.lines.push_back({t->owner, t->kind, std::string(t->text.data(), t->size)});
    return back;
}

void live_patch::process(const midi_input& in, midi_output& out) noexcept {
    const cycle_scope scope;
    cycle_->begin(out);
    // Decided once for the whole cycle, so the cycle that finds the request still plays its own
    // events before it clears.
    const bool stopped = clearing_ || cleared_.load(std::memory_order_relaxed);
    if (!stopped)
        take_queued();
    const std::size_t count = in.count();
    for (std::size_t i = 0; i < count; ++i)
        cycle_->event(in.event(i), !stopped);
    cycle_->end();
    // `stopped` is true in every later cycle, so silence() runs once however long the output takes
    // to leave.
    if (!stopped && clear_requested_.load(std::memory_order_acquire)) {
        cycle_->silence();
        clearing_ = true;
    }
    // Tested in the clearing cycle too, so a clear can finish at once; otherwise each following
    // cycle tests again.
    if (clearing_ && cycle_->idle()) {
        clearing_ = false;
        // The flag takes over from clearing_ in keeping the patch stopped. Its release pairs with
        // the acquire in cleared().
        cleared_.store(true, std::memory_order_release);
    }
}

void live_patch::take_queued() noexcept {
    for (const queued_line* line; (line = lines_->front()) != nullptr; lines_->pop())
        deliver(*line);
    while (values_->front()) {
        sent_values values;
        // The size is tested before the next value is fetched, so a full batch leaves the rest in
        // the ring for the outer loop.
        for (const orvel_host::sent_value* v;
             values.size() < sent_values::capacity && (v = values_->front()) != nullptr; values_->pop())
            values.add(*v);
        take(values);
    }
    cycle_->end();
}

void live_patch::deliver(const queued_line& line) noexcept {
    try {
        {
            // The inner block ends the collecting before sent_ is read below.
            const collecting_into scope(sent_);
            // A copy, so the delivery works on its own atoms and not on the ring's slot.
            queued_line delivered = line;
            orvel_host::deliver(delivered.to, delivered.selector, static_cast<long>(delivered.count),
                                delivered.atoms.data());
        }
        for (const sent_values::value& v : sent_)
            printed_->push({v.box, v.outlet, v.value}); // a value that finds the ring full is not printed
        // An exception from the delivery skips both the printing and this step; take_queued()
        // still pops the line, so it is not tried again.
        take(sent_);
    } catch (...) {
        failed_.fetch_add(1, std::memory_order_relaxed);
    }
}

void live_patch::take(const sent_values& values) noexcept {
    for (std::size_t c = 0; c < midi_channel_count; ++c) {
        if (!chains_[c])
            continue;
        // Caught per chain, so one that throws does not keep the values from the chains after it.
        try {
            cycle_->player(static_cast<int>(c))->begin_other();
            chains_[c]->take(values, cycle_->moment());
        } catch (...) {
            failed_.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void live_patch::clear_without_output() {
    cycle_->clear_without_output();
    cleared_.store(true, std::memory_order_release);
}

} // namespace orvel_runner
