#pragma once

// One channel's note events through its chain, and the line that comes out as note messages:
// the one routine that `render` and `live` both play a channel with.
//
// A note event goes into the first box as its velocity into inlet 1 (0 for a note-off), then its
// note number into inlet 0; what the box sends passes through the chain's later stages in turn
// (chain_stage.h), and what the last one passes on is read as note messages by the rules of
// note_reader.h. The values the boxes send meanwhile are caught on the calling thread in fixed
// storage (sent_values.h, which the host's outlet observer must feed: host_watch.h), so playing
// an event allocates nothing, takes no lock but the boxes' own and looks nothing up: `live` calls
// it on the audio thread.

#include "chain/chain_boxes.h"
#include "chain/chain_stage.h"
#include "chain/keyboard_names.h"
#include "chain/note_reader.h"
#include "chain/sent_values.h"

#include <array>
#include <cstddef>
#include <optional>

namespace orvel_runner {

// A chain playing one channel. It does not own the boxes, which must outlive it.
class channel_box final : public note_line {
public:
    // The chain's links as make_chain() gives them: the first of kind notes, at most
    // max_chain_boxes. Throws std::invalid_argument for any other, or when a box lacks an inlet
    // its kind takes.
    channel_box(const chain_links& chain, int channel);

    // One note event: through the chain, and what comes out into `out`. What the plug-ins throw
    // passes through.
    void play(int note, int velocity, note_sink& out) override;

    // Clears the boxes in order, and ends whatever still sounds.
    void clear(note_sink& out) override;

    // Values the boxes sent on another occasion, in the order they were sent.
    void take(const sent_values& values, note_sink& out);

    // The box that plays the notes.
    orvel_host::t_object* box() const noexcept { return stages_[0].box(); }
    int channel() const noexcept { return channel_; }
    // Whether the channel had note-ons and the chain started none.
    bool fell_silent() const noexcept { return note_ons_in_ > 0 && reader_.note_ons() == 0; }
    // The first fault of what a box sent, if any.
    const std::optional<box_fault>& fault() const noexcept { return fault_; }

private:
    // Notes as a box sent them: those of `from` among `values`.
    struct sent_notes {
        const sent_values* values;
        const orvel_host::t_object* from;
    };

    // The notes through the stages from `first` on: what comes out of the last.
    sent_notes pass_from(std::size_t first, sent_notes notes);
    // What the stages of note numbers make of the key's note now, if anything.
    std::optional<int> key_note(int key) const noexcept;

    std::array<chain_stage, max_chain_boxes> stages_;
    std::size_t stage_count_;
    int channel_;
    sent_values sent_;                   // what a box sends during one delivery
    std::array<sent_values, 2> streams_; // the notes going into a stage and coming out of it
    note_reader reader_;
    std::size_t note_ons_in_ = 0;
    std::optional<box_fault> fault_;
};

} // namespace orvel_runner
