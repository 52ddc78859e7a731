/*
 * Plays note events into a box and turns what leaves its outlets into note messages. play() and
 * clear() open a collecting_into scope that points this thread's `collecting` at sent_; collect(),
 * called while the box runs, stores the values there, and write() reads them in order once the
 * scope has closed. take() enters at write() with values gathered elsewhere. velocity_ and
 * sounding_ carry over from one call to the next, so calls must come in the order of the events.
 */
#include "chain/box_notes.h"

#include <stdexcept>

namespace orvel_runner {

namespace {

// The values of the delivery under way on this thread, if any.
thread_local sent_values* collecting = nullptr;

} // namespace

// Scopes nest: the one active before is kept in outer_ and put back at the end, also when the
// box's method throws.
collecting_into::collecting_into(sent_values& values) noexcept : outer_(collecting) {
    values.clear();
    collecting = &values;
}

collecting_into::~collecting_into() {
    collecting = outer_;
}

// The first 64 values stay; a 65th just sets the flag, so write() still plays what was stored.
void sent_values::add(const orvel_host::sent_value& v) noexcept {
    if (count_ == capacity) {
        overflowed_ = true;
        return;
    }
    values_[count_++] = {v.box, v.outlet, v.value};
}

bool collect(const orvel_host::sent_value& v) noexcept {
    if (!collecting)
        return false;
    // The answer is true even when add() has no room: the value belonged to this delivery, and
    // write() records the overflow.
    collecting->add(v);
    return true;
}

velocity_source connect_chain(orvel_host::t_object* first, const std::vector<orvel_host::t_object*>& later) {
    velocity_source velocities{first, velocity_port};
    for (orvel_host::t_object* box : later) {
        orvel_host::connect(velocities.box, velocities.outlet, box, note_port);
        velocities = {box, 0};
    }
    return velocities;
}

std::string box_fault::text() const {
    if (what == kind::too_many_values)
        return "sent more than " + std::to_string(sent_values::capacity) + " values for one event";
    return std::string("sent ") + name + ' ' + std::to_string(value) + ", which is not between 0 and 127";
}

// The channel must be 0 to 15, as it is or-ed into the low four bits of the status byte: channel 2
// makes a note-on 0x92.
channel_box::channel_box(orvel_host::t_object* box, int channel, std::optional<velocity_source> velocities)
    : box_(box), velocities_(velocities.value_or(velocity_source{box, velocity_port})), channel_(channel),
      note_inlet_(orvel_host::inlet_of(box, note_port)), velocity_inlet_(orvel_host::inlet_of(box, velocity_port)),
      clear_(qnw::orvel::gensym("clear")) {}

void channel_box::play(int note, int velocity, note_sink& out) {
    if (velocity > 0)
        ++note_ons_in_;
    {
        const collecting_into scope(sent_);
        orvel_host::deliver(velocity_inlet_, velocity);
        orvel_host::deliver(note_inlet_, note);
    }
    // Comes after the scope has closed, so that nothing sent while `out` runs is added to the
    // array being read.
    write(sent_, out);
}

void channel_box::clear(note_sink& out) {
    {
        const collecting_into scope(sent_);
        orvel_host::deliver(note_inlet_, clear_);
    }
    write(sent_, out);
    // Notes the box ended itself have just left sounding_, so this ends the remaining ones without
    // a second note-off.
    end_notes_but(std::nullopt, out);
}

void channel_box::take(const sent_values& values, note_sink& out) {
    write(values, out);
}

void channel_box::write(const sent_values& values, note_sink& out) {
    if (values.overflowed())
        keep_fault({box_fault::kind::too_many_values, "", 0});
    std::optional<int> started;
    bool velocity_sent = false;
    for (const sent_values::value& v : values) {
        if (v.box == velocities_.box && v.outlet == velocities_.outlet) {
            if (const std::optional<int> velocity = data_byte(v.value, "velocity")) {
                velocity_ = *velocity;
                velocity_sent = true;
            }
            continue;
        }
        if (v.box != box_ || v.outlet != note_port)
            continue;
        const std::optional<int> note = data_byte(v.value, "note");
        if (!note)
            continue;
        // A velocity counts as new for one note number. After velocity 90, note 64 and note 67,
        // the 64 is a fresh note and the 67 a pitch change, which starts at 90 too.
        const bool pitch_change = !velocity_sent;
        velocity_sent = false;
        const auto n = static_cast<std::size_t>(*note);
        if (velocity_ > 0 && !(pitch_change && sounding_[n])) {
            out.send({static_cast<std::uint8_t>(note_on_status | channel_), static_cast<std::uint8_t>(*note),
                      static_cast<std::uint8_t>(velocity_)});
            sounding_.set(n);
            ++note_ons_out_;
            started = *note;
        } else if (velocity_ == 0 && !pitch_change) {
            end_note(*note, out);
        }
        // Else a pitch change to the note that sounds, or with nothing sounding: no change.
    }
    // The new note-on goes out before the old note's note-off: with 60 sounding, a started 64
    // gives on 64, off 60. Of several notes started in one delivery, the last stays.
    if (started)
        end_notes_but(started, out);
}

void channel_box::end_notes_but(std::optional<int> kept, note_sink& out) {
    // A line holds a note or two: stop as soon as the last other one has ended.
    std::size_t others = sounding_.count() - (kept && sounding_[static_cast<std::size_t>(*kept)] ? 1 : 0);
    // The loop needs no upper bound because `others` counts exactly the set bits it will meet;
    // with 60 and 64 sounding and 64 kept, it stops after 60.
    for (int note = 0; others > 0; ++note) {
        if (note != kept && sounding_[static_cast<std::size_t>(note)]) {
            end_note(note, out);
            --others;
        }
    }
}

void channel_box::end_note(int note, note_sink& out) {
    const auto n = static_cast<std::size_t>(note);
    if (!sounding_[n])
        return;
    out.send({static_cast<std::uint8_t>(note_off_status | channel_), static_cast<std::uint8_t>(note), 0});
    sounding_.reset(n);
}

// The range also keeps note numbers within the 128 bits of sounding_, which operator[] does not
// check.
std::optional<int> channel_box::data_byte(orvel_host::t_atom_long value, const char* name) noexcept {
    if (value >= 0 && value <= 127)
        return static_cast<int>(value);
    keep_fault({box_fault::kind::not_a_data_byte, name, value});
    return std::nullopt;
}

// Stores the name as a bare pointer, so it must outlive the fault, as the literals passed here do;
// text() builds the string later.
void channel_box::keep_fault(const box_fault& fault) noexcept {
    if (!fault_)
        fault_ = fault;
}

} // namespace orvel_runner
