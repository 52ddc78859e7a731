#pragma once

// What one note event makes the voice send: at most four integers, each bound for the
// velocity or the note outlet, in sending order.
//
// The voice decides a transition while it holds its owner's lock and sends it after letting
// go, because a send runs downstream code that may call straight back into the owner. The
// buffer is fixed, so deciding a transition never allocates.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace zor {

enum class VoiceOutlet : std::uint8_t { velocity, note };

struct OutletValue {
    VoiceOutlet outlet;
    std::int32_t value;
};

class Transition {
public:
    static constexpr std::size_t capacity = 4; // a note-off and a note-on

    void velocity(std::int32_t value) noexcept { push({VoiceOutlet::velocity, value}); }
    void note(std::int32_t value) noexcept { push({VoiceOutlet::note, value}); }

    void noteOn(std::int32_t note_number, std::int32_t note_velocity) noexcept {
        velocity(note_velocity);
        note(note_number);
    }

    void noteOff(std::int32_t note_number) noexcept { noteOn(note_number, 0); }

    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }
    const OutletValue* begin() const noexcept { return values_.data(); }
    const OutletValue* end() const noexcept { return values_.data() + count_; }

    // Sends every value, in order, through `send(value)` of the sink it is bound for.
    template <class VelocitySink, class NoteSink>
    void sendTo(VelocitySink& velocity_sink, NoteSink& note_sink) const {
        for (const OutletValue& sent : *this) {
            if (sent.outlet == VoiceOutlet::velocity)
                velocity_sink.send(sent.value);
            else
                note_sink.send(sent.value);
        }
    }

private:
    void push(OutletValue value) noexcept {
        assert(count_ < capacity);
        values_[count_++] = value;
    }

    std::array<OutletValue, capacity> values_{};
    std::size_t count_ = 0;
};

} // namespace zor
