#pragma once

// The bytes of one MIDI file event after its status: the data bytes of a channel message, or
// the bytes of a meta or system exclusive event after its length.
//
// A file is mostly channel messages of one or two data bytes, and a render holds every event of
// its input and its output at once, so those few bytes live in the event itself; only the rare
// longer event (a track name, a system exclusive dump) takes room of its own on the heap.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orvel_runner::midi {

class event_data {
public:
    static constexpr std::size_t inline_capacity = 3;

    event_data() = default;
    event_data(std::initializer_list<std::uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
    template <class Iterator>
    event_data(Iterator first, Iterator last) {
        assign(first, last);
    }
    event_data(std::vector<std::uint8_t> bytes) { // NOLINT(google-explicit-constructor): bytes read whole
        if (bytes.size() <= inline_capacity)
            assign(bytes.begin(), bytes.end());
        else
            heap_ = std::move(bytes);
    }

    std::size_t size() const noexcept { return heap_.empty() ? inline_size_ : heap_.size(); }
    bool empty() const noexcept { return size() == 0; }
    const std::uint8_t* begin() const noexcept { return heap_.empty() ? inline_.data() : heap_.data(); }
    const std::uint8_t* end() const noexcept { return begin() + size(); }
    std::uint8_t operator[](std::size_t i) const noexcept { return begin()[i]; }

    void push_back(std::uint8_t byte) {
        if (heap_.empty() && inline_size_ < inline_capacity) {
            inline_[inline_size_++] = byte;
            return;
        }
        if (heap_.empty())
            heap_.assign(inline_.begin(), inline_.begin() + inline_size_);
        heap_.push_back(byte);
    }

    bool operator==(const event_data& other) const noexcept {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
    bool operator!=(const event_data& other) const noexcept { return !(*this == other); }

private:
    template <class Iterator>
    void assign(Iterator first, Iterator last) {
        for (; first != last; ++first)
            push_back(*first);
    }

    std::array<std::uint8_t, inline_capacity> inline_{};
    std::uint8_t inline_size_ = 0;
    std::vector<std::uint8_t> heap_; // used, and then alone, once the bytes outgrow the event
};

} // namespace orvel_runner::midi
