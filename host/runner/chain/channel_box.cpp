/*
 * Drives one channel's events through the chain's stages and gives the last stage's values to the
 * note reader. Playing, clearing and taking differ in where the first values come from; each then
 * runs the later stages with pass_from() and reads the result with read_notes(). The reader, the
 * stages' made note numbers and the first fault carry over between calls.
 */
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
    // The key's own note, as the stages of note numbers made it: at its release, before they
    // forget it; at its press, once they have made it.
    const std::optional<int> released = velocity == 0 ? key_note(note) : std::nullopt;
    stages_[0].play(note, velocity, streams_[0]);
    const sent_notes last = pass_from(1, {&streams_[0], box()});
    read_notes(reader_, *last.values, last.from, velocity == 0 ? released : key_note(note), out, fault_);
}

void channel_box::clear(note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i) {
        // The later stages are not cleared yet, so a note-off this box sends can still find the
        // number made at its note-on.
        stages_[i].clear(streams_[0]);
        if (streams_[0].empty())
            continue;
        const sent_notes last = pass_from(i + 1, {&streams_[0], stages_[i].box()});
        read_notes(reader_, *last.values, last.from, std::nullopt, out, fault_);
    }
    reader_.end_all(out);
}

void channel_box::take(const sent_values& values, note_sink& out) {
    for (std::size_t i = 0; i < stage_count_; ++i) {
        if (stages_[i].kind() != stage_kind::notes)
            continue;
        const sent_notes last = pass_from(i + 1, {&values, stages_[i].box()});
        read_notes(reader_, *last.values, last.from, std::nullopt, out, fault_);
    }
}

channel_box::sent_notes channel_box::pass_from(std::size_t first, sent_notes notes) {
    for (std::size_t i = first; i < stage_count_; ++i) {
        // The two streams take turns, so a stage never writes over what it reads. A result held in
        // them lasts only until the next pass.
        sent_values& next = notes.values == &streams_[0] ? streams_[1] : streams_[0];
        stages_[i].pass(*notes.values, notes.from, next, sent_, fault_);
        notes = {&next, stages_[i].box()};
    }
    return notes;
}

std::optional<int> channel_box::key_note(int key) const noexcept {
    std::optional<int> note = key;
    // With stages that made 67 of 60 and then 55 of 67, key 60 gives 55; a stage holding nothing
    // for its number ends the search with no note.
    for (std::size_t i = 1; note && i < stage_count_; ++i)
        if (stages_[i].kind() == stage_kind::note_numbers)
            note = stages_[i].made_of(*note);
    return note;
}

} // namespace orvel_runner
