/*
 * Carries the notes of one delivery through one box, by the routine that fits the box's kind. A
 * box of notes sends straight into `out`; a box of one inlet is run once per value into `scratch`,
 * and the stage writes `out` itself, naming its box as sender so that the next stage's filter
 * finds the values. `in`, `out` and `scratch` must be different storages, since the other two are
 * emptied while `in` is still needed. Only the table of made note numbers changes from one
 * delivery to the next.
 */
#include "chain/chain_stage.h"

#include "chain/keyboard_names.h"
#include "chain/note_reader.h"

namespace orvel_runner {

chain_stage::chain_stage(const chain_link& link)
    : box_(link.box), kind_(link.kind), note_inlet_(orvel_host::inlet_of(link.box, note_port)),
      clear_(qnw::orvel::gensym("clear")) {
    if (kind_ == stage_kind::notes)
        velocity_inlet_ = orvel_host::inlet_of(link.box, velocity_port);
    // Zero is a valid note number, so the zeroed table must be filled with a mark outside 0 to
    // 127.
    made_.fill(nothing_made);
}

void chain_stage::pass(const sent_values& in, const orvel_host::t_object* from, sent_values& out, sent_values& scratch,
                       std::optional<box_fault>& fault) {
    switch (kind_) {
    case stage_kind::notes:
        pass_notes(in, from, out, fault);
        return;
    case stage_kind::velocities:
        pass_velocities(in, from, out, scratch, fault);
        return;
    case stage_kind::note_numbers:
        pass_note_numbers(in, from, out, scratch, fault);
        return;
    }
}

void chain_stage::pass_notes(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                             std::optional<box_fault>& fault) {
    const collecting_into scope(out);
    for_each_note_value(in, from, fault, [&](long outlet, int value) {
        orvel_host::deliver(outlet == velocity_port ? velocity_inlet_ : note_inlet_, value);
    });
}

void chain_stage::pass_velocities(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                                  sent_values& scratch, std::optional<box_fault>& fault) {
    out.clear();
    for_each_note_value(in, from, fault, [&](long outlet, int value) {
        // A box that sends nothing usable turns the velocity into 0 rather than dropping it, so
        // the note number that follows still has its own velocity before it.
        if (outlet == velocity_port && value > 0) // a note-on's velocity; a note-off's passes around
            value = made_by_box(value, "velocity", scratch, fault).value_or(0);
        out.add({box_, outlet, value});
    });
}

void chain_stage::pass_note_numbers(const sent_values& in, const orvel_host::t_object* from, sent_values& out,
                                    sent_values& scratch, std::optional<box_fault>& fault) {
    out.clear();
    // A velocity waits for the note number it goes with: a note-on the box makes nothing of goes
    // with its velocity, so that what follows reads as if it had never been sent.
    int velocity = no_velocity;
    const auto send_velocity = [&] {
        if (velocity != no_velocity)
            out.add({box_, velocity_port, velocity});
        velocity = no_velocity;
    };
    for_each_note_value(in, from, fault, [&](long outlet, int value) {
        if (outlet == velocity_port) {
            // Sends a velocity that is still waiting when another follows with no note number
            // between them.
            send_velocity();
            velocity = value;
            return;
        }
        std::optional<int> number;
        if (kind_of_note(velocity) == note_kind::note_off) {
            // The box is not asked again at a release. If 60 became 67 at its note-on, made_[60]
            // is 67, so the note-off goes to 67 and the entry is emptied.
            number = made_of(value);
            made_[static_cast<std::size_t>(value)] = nothing_made;
        } else {
            number = made_by_box(value, "note", scratch, fault);
            made_[static_cast<std::size_t>(value)] = number ? static_cast<std::uint8_t>(*number) : nothing_made;
        }
        if (number) {
            send_velocity();
            out.add({box_, note_port, *number});
        }
        velocity = no_velocity;
    });
    // A velocity that came last, with no note number after it, still passes on.
    send_velocity();
}

std::optional<int> chain_stage::made_by_box(int value, const char* name, sent_values& scratch,
                                            std::optional<box_fault>& fault) {
    {
        const collecting_into scope(scratch);
        orvel_host::deliver(note_inlet_, value);
    }
    return last_sent_by(box_, scratch, name, fault);
}

void chain_stage::clear(sent_values& out) {
    out.clear();
    if (kind_ == stage_kind::note_numbers)
        made_.fill(nothing_made);
    if (kind_ != stage_kind::notes)
        return;
    const collecting_into scope(out);
    orvel_host::deliver(note_inlet_, clear_);
}

std::optional<int> chain_stage::made_of(int note) const noexcept {
    const std::uint8_t made = made_[static_cast<std::size_t>(note)];
    if (made == nothing_made)
        return std::nullopt;
    return made;
}

} // namespace orvel_runner
