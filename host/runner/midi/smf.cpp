#include "midi/smf.h"

#include <algorithm>

namespace orvel_runner::midi {

std::vector<placed_event> time_order(const smf_file& file) {
    std::vector<placed_event> order;
    for (std::size_t t = 0; t < file.tracks.size(); ++t)
        for (const smf_event& e : file.tracks[t].events)
            order.push_back({t, &e});
    std::stable_sort(order.begin(), order.end(),
                     [](const placed_event& a, const placed_event& b) { return a.event->tick < b.event->tick; });
    return order;
}

} // namespace orvel_runner::midi
