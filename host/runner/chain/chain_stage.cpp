#include "chain/chain_stage.h"

#include "chain/note_message.h"
#include "chain/note_reader.h"

namespace orvel_runner {

namespace {

orvel_host::sent_value as_sent(const sent_values::value& v, orvel_host::t_atom_long value) {
    return {v.box, v.outlet, value};
}

} // namespace

chain_stage::chain_stage(const chain_link& link)
    : box_(link.box), kind_(link.kind), note_inlet_(orvel_host::inlet_of(link.box, note_port)),
      clear_(qnw::orvel::gensym("clear")) {
    if (kind_ == stage_kind::notes)
        velocity_inlet_ = orvel_host::inlet_of(link.box, velocity_port);
    made_.fill(nothing_made);
}

void chain_stage::pass(const sent_values& in, sent_values& out, sent_values& scratch, std::optional<box_fault>& fault) {
    out.clear();
    switch (kind_) {
    case stage_kind::notes:
        pass_notes(in, out, scratch, fault);
        return;
    case stage_kind::velocities:
        pass_velocities(in, out, scratch, fault);
        return;
    case stage_kind::note_numbers:
        pass_note_numbers(in, out, scratch, fault);
        return;
    }
}

void chain_stage::pass_notes(const sent_values& in, sent_values& out, sent_values& scratch,
                             std::optional<box_fault>& fault) {
    {
        const collecting_into scope(scratch);
        for (const sent_values::value& v : in)
            orvel_host::deliver(v.outlet == velocity_port ? velocity_inlet_ : note_inlet_, v.value);
    }
    add_notes_of(box_, scratch, out, fault);
}

void chain_stage::pass_velocities(const sent_values& in, sent_values& out, sent_values& scratch,
                                  std::optional<box_fault>& fault) {
    for (const sent_values::value& v : in) {
        if (v.outlet != velocity_port || v.value == 0) { // a note number, or a note-off's velocity
            out.add(as_sent(v, v.value));
            continue;
        }
        {
            const collecting_into scope(scratch);
            orvel_host::deliver(note_inlet_, v.value);
        }
        out.add(as_sent(v, last_sent_by(box_, scratch, "velocity", fault).value_or(0)));
    }
}

void chain_stage::pass_note_numbers(const sent_values& in, sent_values& out, sent_values& scratch,
                                    std::optional<box_fault>& fault) {
    // A velocity waits for the note number it goes with: a note-on the box makes nothing of goes
    // with its velocity, so that what follows reads as if it had never been sent.
    std::optional<sent_values::value> velocity;
    for (const sent_values::value& v : in) {
        if (v.outlet == velocity_port) {
            if (velocity)
                out.add(as_sent(*velocity, velocity->value));
            velocity = v;
            continue;
        }
        const note_kind kind = kind_of_note(velocity ? std::optional(velocity->value) : std::nullopt);
        std::optional<int> number;
        if (kind == note_kind::note_off) {
            number = made_of(static_cast<int>(v.value));
        } else {
            {
                const collecting_into scope(scratch);
                orvel_host::deliver(note_inlet_, v.value);
            }
            number = last_sent_by(box_, scratch, "note", fault);
            made_[static_cast<std::size_t>(v.value)] = number ? static_cast<std::uint8_t>(*number) : nothing_made;
        }
        if (number) {
            if (velocity)
                out.add(as_sent(*velocity, velocity->value));
            out.add(as_sent(v, *number));
        }
        velocity.reset();
    }
    if (velocity)
        out.add(as_sent(*velocity, velocity->value));
}

void chain_stage::clear(sent_values& out, sent_values& scratch, std::optional<box_fault>& fault) {
    out.clear();
    if (kind_ == stage_kind::note_numbers)
        made_.fill(nothing_made);
    if (kind_ != stage_kind::notes)
        return;
    {
        const collecting_into scope(scratch);
        orvel_host::deliver(note_inlet_, clear_);
    }
    add_notes_of(box_, scratch, out, fault);
}

void chain_stage::take(const sent_values& values, sent_values& out, std::optional<box_fault>& fault) const {
    out.clear();
    if (kind_ == stage_kind::notes)
        add_notes_of(box_, values, out, fault);
}

std::optional<int> chain_stage::made_of(int note) const noexcept {
    const std::uint8_t made = made_[static_cast<std::size_t>(note)];
    if (made == nothing_made)
        return std::nullopt;
    return made;
}

} // namespace orvel_runner
