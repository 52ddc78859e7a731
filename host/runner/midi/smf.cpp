#include "midi/smf.h"

#include <algorithm>

namespace orvel_runner::midi {

// Each track is in tick order already, so the tracks are merged in turn, each after those before
// it: a merge keeps the earlier track's events first at equal ticks.
std::vector<placed_event> time_order(const smf_file& file) {
    std::size_t count = 0;
    for (const smf_track& track : file.tracks)
        count += track.events.size();
    std::vector<placed_event> order;
    order.reserve(count);
    const auto earlier = [](const placed_event& a, const placed_event& b) { return a.event->tick < b.event->tick; };
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        const auto merged = static_cast<std::ptrdiff_t>(order.size());
        for (const smf_event& e : file.tracks[t].events)
            order.push_back({t, &e});
        std::inplace_merge(order.begin(), order.begin() + merged, order.end(), earlier);
    }
    return order;
}

} // namespace orvel_runner::midi
