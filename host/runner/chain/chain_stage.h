#pragma once

// One box of a channel's chain at work: the note numbers and velocities of one delivery go in, in
// the order the box before sent them, and what this stage makes of them comes out, in the same
// form and read in place, for the next stage or, after the last, for the note reader
// (note_reader.h). The kinds of stage are those of chain_boxes.h. Everything is fixed storage,
// and a stage delivers through inlet handles found once, so passing allocates nothing, takes no
// lock and looks nothing up.

#include "chain/chain_boxes.h"
#include "chain/sent_values.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orvel_runner {

class chain_stage {
public:
    chain_stage() = default;
    // Throws std::invalid_argument when the box lacks an inlet its kind takes.
    explicit chain_stage(const chain_link& link);

    // A note event into a stage of notes, its velocity first: the first box's part. What the box
    // sends is collected into `out`.
    void play(int note, int velocity, sent_values& out) {
        const collecting_into scope(out);
        orvel_host::deliver(velocity_inlet_, velocity);
        orvel_host::deliver(note_inlet_, note);
    }

    // What the stage makes of the notes `from` sent among `in`, into `out`, which then holds what
    // this stage's box (box()) sends on. `scratch` holds what a box of one inlet sends for each
    // value. What the plug-in throws passes through.
    void pass(const sent_values& in, const orvel_host::t_object* from, sent_values& out, sent_values& scratch,
              std::optional<box_fault>& fault);

    // A stage of notes clears its box and collects what it sends then into `out`; the others
    // leave `out` empty, and a stage of note numbers forgets what it made.
    void clear(sent_values& out);

    // What the stage made of the note number `note` at its note-on, while that note lasts.
    std::optional<int> made_of(int note) const noexcept;

    orvel_host::t_object* box() const noexcept { return box_; }
    stage_kind kind() const noexcept { return kind_; }

private:
    void pass_notes(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                    std::optional<box_fault>& fault);
    void pass_velocities(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                         sent_values& scratch, std::optional<box_fault>& fault);
    void pass_note_numbers(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                           sent_values& scratch, std::optional<box_fault>& fault);
    // What the box sends for one value into its only inlet.
    std::optional<int> made_by_box(int value, const char* name, sent_values& scratch, std::optional<box_fault>& fault);

    static constexpr std::uint8_t nothing_made = 0xFF;

    orvel_host::t_object* box_ = nullptr;
    stage_kind kind_ = stage_kind::velocities;
    orvel_host::inlet_handle note_inlet_{}; // the only inlet of a box of one inlet
    orvel_host::inlet_handle velocity_inlet_{};
    orvel_host::t_symbol* clear_ = nullptr;
    std::array<std::uint8_t, 128> made_{}; // a stage of note numbers: what each sounding number became
};

} // namespace orvel_runner
