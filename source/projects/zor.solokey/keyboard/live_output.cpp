#include "keyboard/live_output.h"

#include "keyboard/note_message.h"

#include <cstring>

namespace zor::keyboard {
namespace {

// A waiting record: its size in two bytes, the top bit set once it has left, then its bytes.
constexpr std::size_t header_size = 2;
constexpr std::uint16_t left_flag = 0x8000;
constexpr std::size_t largest_waiting_event = left_flag - 1;
constexpr std::size_t note_off_cost = header_size + 3;
// What silence() adds beyond note-offs: the pedal lifted and All Notes Off on every channel.
constexpr std::size_t silence_room = std::size_t{midi_channel_count} * 2 * (header_size + 3);

static_assert(std::size_t{midi_channel_count} * 128 * note_off_cost + silence_room < live_output::waiting_capacity);

} // namespace

struct live_output::event_kind {
    enum class type { other, note_on, note_off, sustain } what = type::other;
    std::size_t key = 0; // channel * 128 + note
    int channel = 0;
    bool pedal_down = false;

    static event_kind of(const std::uint8_t* bytes, std::size_t size) noexcept {
        event_kind kind;
        if (size != 3 || bytes[1] > 0x7F || bytes[2] > 0x7F)
            return kind;
        const std::uint8_t status = bytes[0] & 0xF0;
        kind.channel = bytes[0] & 0x0F;
        kind.key = static_cast<std::size_t>(kind.channel) * 128 + bytes[1];
        if (status == note_on_status && bytes[2] != 0)
            kind.what = type::note_on;
        else if (status == note_on_status || status == note_off_status)
            kind.what = type::note_off;
        else if (status == control_change_status && bytes[1] == sustain_controller) {
            kind.what = type::sustain;
            kind.pedal_down = bytes[2] >= 64;
        }
        return kind;
    }
};

void live_output::begin(midi_output& out) noexcept {
    out_ = &out;
    buffer_empty_ = true;
    frame_ = 0;
    if (waiting_size_ != 0)
        leave_waiting();
    blocked_ = waiting_size_ != 0;
    idle_.store(!blocked_, std::memory_order_release);
}

void live_output::write(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size) noexcept {
    if (size == 0)
        return;
    const event_kind kind = event_kind::of(bytes, size);
    if (!blocked_) {
        if (emit(frame, bytes, size, kind)) {
            admitted(kind);
            return;
        }
        if (buffer_empty_) { // it will never fit
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        blocked_ = true;
    }
    wait(bytes, size, kind);
}

void live_output::silence(std::uint16_t channels) noexcept {
    silence_room_kept_ = false;
    for (int c = 0; c < midi_channel_count; ++c) {
        if (!(channels & (1u << c)))
            continue;
        const auto channel = static_cast<std::uint8_t>(c);
        for (std::uint8_t note = 0; note < 128; ++note)
            if (owed_.test(static_cast<std::size_t>(c) * 128 + note)) {
                const std::uint8_t note_off[] = {static_cast<std::uint8_t>(note_off_status | channel), note, 0};
                write(frame_, note_off, sizeof note_off);
            }
        if (pedal_down_ & (1u << c)) {
            const std::uint8_t lift[] = {static_cast<std::uint8_t>(control_change_status | channel), sustain_controller,
                                         0};
            write(frame_, lift, sizeof lift);
        }
        const std::uint8_t all_off[] = {static_cast<std::uint8_t>(control_change_status | channel),
                                        all_notes_off_controller, 0};
        write(frame_, all_off, sizeof all_off);
    }
}

bool live_output::emit(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size,
                       const event_kind& kind) noexcept {
    std::uint8_t* room = out_->reserve(frame, size);
    if (!room)
        return false;
    std::memcpy(room, bytes, size);
    buffer_empty_ = false;
    frame_ = frame;
    received(kind);
    return true;
}

void live_output::wait(const std::uint8_t* bytes, std::size_t size, const event_kind& kind) noexcept {
    const std::size_t cost = header_size + size;
    // A note-off that ends an owed note takes the room kept for it; anything else must leave
    // that room, and a note-on that owes a new note-off keeps room for it too.
    std::size_t needed = cost;
    if (!(kind.what == event_kind::type::note_off && owed_.test(kind.key))) {
        needed += kept_room();
        if (kind.what == event_kind::type::note_on && !owed_.test(kind.key))
            needed += note_off_cost;
    }
    if (size > largest_waiting_event || waiting_size_ + needed > waiting_capacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const auto header = static_cast<std::uint16_t>(size);
    std::memcpy(&waiting_[waiting_size_], &header, header_size);
    std::memcpy(&waiting_[waiting_size_ + header_size], bytes, size);
    waiting_size_ += cost;
    if (kind.what == event_kind::type::note_off)
        ++waiting_note_offs_;
    admitted(kind);
    late_.fetch_add(1, std::memory_order_relaxed);
    idle_.store(false, std::memory_order_release);
}

void live_output::admitted(const event_kind& kind) noexcept {
    switch (kind.what) {
    case event_kind::type::note_on:
        if (!owed_.test(kind.key)) {
            owed_.set(kind.key);
            ++owed_count_;
        }
        break;
    case event_kind::type::note_off:
        if (owed_.test(kind.key)) {
            owed_.reset(kind.key);
            --owed_count_;
        }
        break;
    case event_kind::type::sustain:
        if (kind.pedal_down)
            pedal_down_ = static_cast<std::uint16_t>(pedal_down_ | 1u << kind.channel);
        else
            pedal_down_ = static_cast<std::uint16_t>(pedal_down_ & ~(1u << kind.channel));
        break;
    case event_kind::type::other:
        break;
    }
}

void live_output::received(const event_kind& kind) noexcept {
    if (kind.what == event_kind::type::note_on)
        sounding_.set(kind.key);
    else if (kind.what == event_kind::type::note_off)
        sounding_.reset(kind.key);
}

std::size_t live_output::kept_room() const noexcept {
    return owed_count_ * note_off_cost + (silence_room_kept_ ? silence_room : 0);
}

// Two passes over the records, each stopping at the first the buffer refuses: the note-offs of
// received notes that no note-on of their own note waits before, then the rest in order. What
// left is marked, and what stays moves to the front. The first pass ends at the last note-off,
// so a store full of other events costs one pass, not two.
void live_output::leave_waiting() noexcept {
    const auto header_at = [this](std::size_t at) {
        std::uint16_t header;
        std::memcpy(&header, &waiting_[at], header_size);
        return header;
    };
    // Whether the record left, or went because it can never fit; false when the buffer is full.
    const auto leave = [this](std::size_t at, std::size_t size, const event_kind& kind) {
        if (!emit(0, &waiting_[at + header_size], size, kind)) {
            if (!buffer_empty_)
                return false;
            dropped_.fetch_add(1, std::memory_order_relaxed);
        }
        if (kind.what == event_kind::type::note_off)
            --waiting_note_offs_;
        const auto header = static_cast<std::uint16_t>(size | left_flag);
        std::memcpy(&waiting_[at], &header, header_size);
        return true;
    };

    note_set note_on_waits;
    bool full = false;
    std::size_t marked_end = 0; // the end of the last record the first pass marked
    for (std::size_t at = 0, note_offs = waiting_note_offs_; note_offs != 0 && at < waiting_size_ && !full;) {
        const std::size_t size = header_at(at);
        const event_kind kind = event_kind::of(&waiting_[at + header_size], size);
        if (kind.what == event_kind::type::note_on) {
            note_on_waits.set(kind.key);
        } else if (kind.what == event_kind::type::note_off) {
            --note_offs;
            if (sounding_.test(kind.key) && !note_on_waits.test(kind.key)) {
                full = !leave(at, size, kind);
                if (!full)
                    marked_end = at + header_size + size;
            }
        }
        at += header_size + size;
    }

    std::size_t stays = 0; // everything before it has left
    if (!full) {
        while (stays < waiting_size_) {
            const std::uint16_t header = header_at(stays);
            const std::size_t size = header & ~left_flag;
            if (!(header & left_flag) && !leave(stays, size, event_kind::of(&waiting_[stays + header_size], size)))
                break;
            stays += header_size + size;
        }
    }

    std::size_t kept = 0;
    std::size_t at = stays;
    while (at < marked_end) {
        const std::uint16_t header = header_at(at);
        const std::size_t cost = header_size + (header & ~left_flag);
        if (!(header & left_flag)) {
            std::memmove(&waiting_[kept], &waiting_[at], cost);
            kept += cost;
        }
        at += cost;
    }
    std::memmove(&waiting_[kept], &waiting_[at], waiting_size_ - at);
    waiting_size_ = kept + waiting_size_ - at;
}

} // namespace zor::keyboard
