/*
 * Routes what boxes send to the storage collecting on the calling thread, and reads results and
 * faults back out of it. A collecting_into sets the thread's pointer while it lives, and collect()
 * adds through that pointer, which needs no lock because each thread has its own.
 */
#include "chain/sent_values.h"

namespace orvel_runner {

namespace {

// The values of the delivery under way on this thread, if any.
thread_local sent_values* collecting = nullptr;

} // namespace

// The outer storage is remembered before it is replaced, so scopes may nest but must end in
// reverse order.
collecting_into::collecting_into(sent_values& values) noexcept : outer_(collecting) {
    values.clear();
    collecting = &values;
}

collecting_into::~collecting_into() {
    collecting = outer_;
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

std::optional<int> last_sent_by(const orvel_host::t_object* box, const sent_values& values, const char* name,
                                std::optional<box_fault>& fault) noexcept {
    check_room(values, fault);
    std::optional<orvel_host::t_atom_long> last;
    // A later value replaces an earlier one: 40 and then 90 gives 90. Sending nothing is no fault.
    for (const sent_values::value& v : values)
        if (v.box == box && v.outlet == 0)
            last = v.value;
    if (!last)
        return std::nullopt;
    return data_byte(*last, name, fault);
}

} // namespace orvel_runner
