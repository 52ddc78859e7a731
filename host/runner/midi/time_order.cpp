/*
 * Merges the tracks of a file into one stream in tick order, holding one pending event per track.
 * heap_ keeps the numbers of the tracks that still have events, with the earliest head in front;
 * next() hands that head out, reads the track's following event and restores the heap.
 */
#include "midi/time_order.h"

#include <utility>

namespace orvel_runner::midi {

time_order::time_order(const smf_view& file) : heads_(file.tracks().size()) {
    readers_.reserve(file.tracks().size());
    for (std::size_t t = 0; t < file.tracks().size(); ++t) {
        readers_.emplace_back(file.tracks()[t]);
        if (readers_[t].next(heads_[t]))
            heap_.push_back(t);
    }
    for (std::size_t i = heap_.size() / 2; i-- > 0;)
        sift_down(i);
}

bool time_order::next(placed_event& e) {
    if (heap_.empty())
        return false;
    const std::size_t track = heap_.front();
    // Copied out first, because the reader's next() overwrites the head.
    e = {track, heads_[track]};
    if (!readers_[track].next(heads_[track])) {
        heap_.front() = heap_.back();
        heap_.pop_back();
    }
    if (!heap_.empty())
        sift_down(0);
    return true;
}

// Equal ticks go to the lower track number, which makes the order fully determined.
bool time_order::earlier(std::size_t a, std::size_t b) const noexcept {
    return heads_[a].tick < heads_[b].tick || (heads_[a].tick == heads_[b].tick && a < b);
}

void time_order::sift_down(std::size_t at) noexcept {
    for (;;) {
        std::size_t first = at;
        for (const std::size_t child : {2 * at + 1, 2 * at + 2})
            if (child < heap_.size() && earlier(heap_[child], heap_[first]))
                first = child;
        if (first == at)
            return;
        std::swap(heap_[at], heap_[first]);
        at = first;
    }
}

} // namespace orvel_runner::midi
