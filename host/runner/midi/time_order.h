#pragma once

// The events of a file's tracks in the order they are played: by tick, and at one tick in file
// order (the tracks in turn, each in its own order). Each track is in tick order already, so
// its reader is a cursor: the merge holds one event of each track and takes the earliest, by
// tick and then by track, from a heap of the tracks. Nothing is copied; the events are views of
// the file's bytes.

#include "midi/smf_reader.h"

#include <cstddef>
#include <vector>

namespace orvel_runner::midi {

// An event of a file and the track it is in.
struct placed_event {
    std::size_t track;
    event_view event;
};

class time_order {
public:
    // The file's bytes must outlive the merge. What the tracks hold must have been checked
    // (smf_view::of), or next() may throw smf_error.
    explicit time_order(const smf_view& file);

    // The next event; false once every track has ended.
    bool next(placed_event& e);

private:
    bool earlier(std::size_t a, std::size_t b) const noexcept;
    void sift_down(std::size_t at) noexcept;

    std::vector<track_reader> readers_;
    std::vector<event_view> heads_; // each track's next event
    std::vector<std::size_t> heap_; // the tracks that have one, earliest first
};

} // namespace orvel_runner::midi
