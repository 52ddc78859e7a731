#pragma once

// One process cycle's MIDI buffers in fixed storage, for driving the live patch without an
// audio server: the input is a list of whole messages at frame offsets, the output keeps what
// the patch wrote, up to a number of events, as a JACK port buffer of that room would.

#include "live/live_patch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace zor::testing {

struct wire_event {
    std::uint32_t frame;
    std::vector<std::uint8_t> bytes;

    bool operator==(const wire_event& other) const { return frame == other.frame && bytes == other.bytes; }
    friend void PrintTo(const wire_event& e, std::ostream* out) {
        *out << e.frame << ':';
        for (const std::uint8_t b : e.bytes)
            *out << ' ' << std::hex << int{b} << std::dec;
    }
};

class cycle_input final : public orvel_runner::midi_input {
public:
    explicit cycle_input(std::vector<wire_event> events) : events_(std::move(events)) {}
    std::size_t count() const noexcept override { return events_.size(); }
    orvel_runner::midi_event_view event(std::size_t i) const noexcept override {
        return {events_[i].frame, events_[i].bytes.data(), events_[i].bytes.size()};
    }

private:
    std::vector<wire_event> events_;
};

// Three-note chords struck and released at each frame, on one channel a frame in turn, with a
// controller set between the strike and the release: at least `count` events.
inline std::vector<wire_event> chord_flood(std::size_t count, std::uint8_t controller, std::uint8_t value) {
    std::vector<wire_event> events;
    for (std::uint32_t frame = 0; events.size() < count; ++frame) {
        const auto channel = static_cast<std::uint8_t>(frame % 16);
        const auto root = static_cast<std::uint8_t>(40 + frame % 36);
        for (const std::uint8_t interval : {0, 4, 7})
            events.push_back(
                {frame, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(root + interval), 100}});
        events.push_back({frame, {static_cast<std::uint8_t>(0xB0 | channel), controller, value}});
        for (const std::uint8_t interval : {0, 4, 7})
            events.push_back(
                {frame, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(root + interval), 0}});
    }
    return events;
}

template <std::size_t Room>
class cycle_output final : public orvel_runner::midi_output {
public:
    std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept override {
        if (count_ == Room || size > 8)
            return nullptr;
        events_[count_] = {frame, size, {}};
        return events_[count_++].bytes.data();
    }
    std::vector<wire_event> events() const {
        std::vector<wire_event> out;
        for (std::size_t i = 0; i < count_; ++i)
            out.push_back({events_[i].frame, {events_[i].bytes.begin(), events_[i].bytes.begin() + events_[i].size}});
        return out;
    }
    std::size_t count() const { return count_; }
    void clear() { count_ = 0; }

private:
    struct slot {
        std::uint32_t frame;
        std::size_t size;
        std::array<std::uint8_t, 8> bytes;
    };
    std::array<slot, Room> events_{};
    std::size_t count_ = 0;
};

} // namespace zor::testing
