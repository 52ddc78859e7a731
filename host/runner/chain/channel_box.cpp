#include "chain/channel_box.h"

#include <stdexcept>

namespace orvel_runner {

channel_box::channel_box(const chain_links& chain, int channel)
    : stage_count_(chain.size()), channel_(channel), reader_(channel) {
    if (chain.empty() || chain.size() > max_chain_boxes || chain.front().kind != stage_kind::notes)
        throw std::invalid_argument("a chain of 1 to " + std::to_string(max_chain_boxes) +
                                    " boxes, the first playing the notes, plays a channel");
    for (std::size_t i = 0; i < chain.size(); ++i)
        stages_[i] = chain_stage(chain[i]);
}

void channel_box::play(int note, int velocity, note_sink& out) {
    if (velocity > 0)
        ++note_ons_in_;
    sent_values& in = streams_[0];
    in.clear();
    in.add({box(), velocity_port, velocity});
    in.add({box(), note_port, note});
    pass_from(0, note, out);
}

void channel_box::clear(note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i) {
        stages_[i].clear(streams_[0], sent_, fault_);
        if (!streams_[0].empty())
            pass_from(i + 1, std::nullopt, out);
    }
    reader_.end_all(out);
}

void channel_box::take(const sent_values& values, note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i) {
        stages_[i].take(values, streams_[0], fault_);
        if (!streams_[0].empty())
            pass_from(i + 1, std::nullopt, out);
    }
}

void channel_box::pass_from(std::size_t first, std::optional<int> key, note_sink& out) {
    std::size_t in = 0;
    for (std::size_t i = first; i < stage_count_; ++i, in = 1 - in) {
        stages_[i].pass(streams_[in], streams_[1 - in], sent_, fault_);
        if (streams_[1 - in].overflowed())
            keep_first(fault_, {box_fault::kind::too_many_values, "", 0});
    }
    // The key's note is what the stages of note numbers made of it.
    for (std::size_t i = 0; key && i < stage_count_; ++i)
        if (stages_[i].kind() == stage_kind::note_numbers)
            key = stages_[i].made_of(*key);
    reader_.read(streams_[in], key, out);
}

} // namespace orvel_runner
