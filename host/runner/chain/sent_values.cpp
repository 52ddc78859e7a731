#include "chain/sent_values.h"

#include "chain/note_message.h"

namespace orvel_runner {

namespace {

// The values of the delivery under way on this thread, if any.
thread_local sent_values* collecting = nullptr;

void check_room(const sent_values& values, std::optional<box_fault>& fault) noexcept {
    if (values.overflowed())
        keep_first(fault, {box_fault::kind::too_many_values, "", 0});
}

} // namespace

collecting_into::collecting_into(sent_values& values) noexcept : outer_(collecting) {
    values.clear();
    collecting = &values;
}

collecting_into::~collecting_into() {
    collecting = outer_;
}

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
    collecting->add(v);
    return true;
}

std::string box_fault::text() const {
    if (what == kind::too_many_values)
        return "sent more than " + std::to_string(sent_values::capacity) + " values for one event";
    return std::string("sent ") + name + ' ' + std::to_string(value) + ", which is not between 0 and 127";
}

void keep_first(std::optional<box_fault>& kept, const box_fault& fault) noexcept {
    if (!kept)
        kept = fault;
}

std::optional<int> data_byte(orvel_host::t_atom_long value, const char* name,
                             std::optional<box_fault>& fault) noexcept {
    if (value >= 0 && value <= 127)
        return static_cast<int>(value);
    keep_first(fault, {box_fault::kind::not_a_data_byte, name, value});
    return std::nullopt;
}

void add_notes_of(const orvel_host::t_object* box, const sent_values& values, sent_values& notes,
                  std::optional<box_fault>& fault) noexcept {
    check_room(values, fault);
    for (const sent_values::value& v : values) {
        if (v.box != box || (v.outlet != note_port && v.outlet != velocity_port))
            continue;
        if (data_byte(v.value, v.outlet == note_port ? "note" : "velocity", fault))
            notes.add({v.box, v.outlet, v.value});
    }
    check_room(notes, fault);
}

std::optional<int> last_sent_by(const orvel_host::t_object* box, const sent_values& values, const char* name,
                                std::optional<box_fault>& fault) noexcept {
    check_room(values, fault);
    std::optional<orvel_host::t_atom_long> last;
    for (const sent_values::value& v : values)
        if (v.box == box && v.outlet == 0)
            last = v.value;
    if (!last)
        return std::nullopt;
    return data_byte(*last, name, fault);
}

} // namespace orvel_runner
