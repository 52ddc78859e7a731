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
    stages_[0].play(note, velocity, streams_[0]);
    pass_from(1, streams_[0], box(), note, out);
}

void channel_box::clear(note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i) {
        stages_[i].clear(streams_[0]);
        if (!streams_[0].empty())
            pass_from(i + 1, streams_[0], stages_[i].box(), std::nullopt, out);
    }
    reader_.end_all(out);
}

void channel_box::take(const sent_values& values, note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i)
        if (stages_[i].kind() == stage_kind::notes)
            pass_from(i + 1, values, stages_[i].box(), std::nullopt, out);
}

void channel_box::pass_from(std::size_t first, const sent_values& notes, const orvel_host::t_object* from,
                            std::optional<int> key, note_sink& out) {
    const sent_values* in = &notes;
    for (std::size_t i = first; i < stage_count_; ++i) {
        sent_values& next = in == &streams_[0] ? streams_[1] : streams_[0];
        stages_[i].pass(*in, from, next, sent_, fault_);
        in = &next;
        from = stages_[i].box();
    }
    // The key's note is what the stages of note numbers made of it.
    for (std::size_t i = 0; key && i < stage_count_; ++i)
        if (stages_[i].kind() == stage_kind::note_numbers)
            key = stages_[i].made_of(*key);
    reader_.read(*in, from, key, out, fault_);
}

} // namespace orvel_runner
