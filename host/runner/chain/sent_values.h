#pragma once

// What boxes send while the runner delivers to them, caught on the delivering thread in fixed
// storage: the host's outlet observer hands each value to collect(), which keeps it for the
// delivery under way on that thread, if one is collecting. So playing a note event allocates
// nothing and takes no lock, and `live` does it on the audio thread.
//
// The same storage holds the note numbers and velocities that pass from one stage of a chain to
// the next, each stage's as sent by its box, read in place by the next. A value that is no MIDI
// data byte, or one more than the storage holds, is dropped, and the first such fault is kept,
// to be reported off the audio thread.

#include "chain/keyboard_names.h"

#include "orvel_host/patch.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace orvel_runner {

// The values that left outlets on one thread during one delivery, or the note numbers and
// velocities (their outlets note_port and velocity_port) passing between stages.
class sent_values {
public:
    static constexpr std::size_t capacity = 64;

    struct value {
        orvel_host::t_object* box;
        long outlet;
        orvel_host::t_atom_long value;
    };

    void add(const orvel_host::sent_value& v) noexcept {
        if (count_ == capacity) {
            overflowed_ = true;
            return;
        }
        values_[count_++] = {v.box, v.outlet, v.value};
    }
    void clear() noexcept {
        count_ = 0;
        overflowed_ = false;
    }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const value* begin() const noexcept { return values_.data(); }
    const value* end() const noexcept { return values_.data() + count_; }
    bool overflowed() const noexcept { return overflowed_; }

private:
    std::array<value, capacity> values_{};
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

// For the host's outlet observer (host_watch.h installs it): hands the value to the delivery
// under way on the calling thread that is collecting what boxes send (below), if one is.
// Returns whether one took it; a value sent on any other occasion (a script line, say) is the
// caller's to deal with.
bool collect(const orvel_host::sent_value& v) noexcept;

// While it lives, what boxes send on this thread is collected into `values`, emptied first.
class collecting_into {
public:
    explicit collecting_into(sent_values& values) noexcept;
    ~collecting_into();
    collecting_into(const collecting_into&) = delete;
    collecting_into& operator=(const collecting_into&) = delete;

private:
    sent_values* outer_;
};

// What went wrong with what a box sent: "sent note 300, which is not between 0 and 127", or
// "sent more than 64 values for one event".
struct box_fault {
    enum class kind { not_a_data_byte, too_many_values } what;
    const char* name; // "note" or "velocity"
    orvel_host::t_atom_long value;

    std::string text() const;
};

// Keeps the fault unless one is kept already.
void keep_first(std::optional<box_fault>& kept, const box_fault& fault) noexcept;

// The value as a MIDI data byte (0 to 127); otherwise nothing, and the fault kept.
inline std::optional<int> data_byte(orvel_host::t_atom_long value, const char* name,
                                    std::optional<box_fault>& fault) noexcept {
    if (value >= 0 && value <= 127)
        return static_cast<int>(value);
    keep_first(fault, {box_fault::kind::not_a_data_byte, name, value});
    return std::nullopt;
}

// Keeps the fault of storage that could not hold all that was sent, if it could not.
inline void check_room(const sent_values& values, std::optional<box_fault>& fault) noexcept {
    if (values.overflowed())
        keep_first(fault, {box_fault::kind::too_many_values, "", 0});
}

// Calls fn(outlet, value) for each note number (note_port) and velocity (velocity_port) that `box`
// sent among `values`, in order, each a MIDI data byte: any other value is dropped and kept as
// the fault.
template <class Fn>
void for_each_note_value(const sent_values& values, const orvel_host::t_object* box, std::optional<box_fault>& fault,
                         Fn&& fn) {
    check_room(values, fault);
    for (const sent_values::value& v : values) {
        if (v.box != box || (v.outlet != note_port && v.outlet != velocity_port))
            continue;
        if (const std::optional<int> byte = data_byte(v.value, v.outlet == note_port ? "note" : "velocity", fault))
            fn(v.outlet, *byte);
    }
}

// The last value `box` sent on its first outlet among `values`, if any: what a box of one inlet
// and one outlet made of what it got.
std::optional<int> last_sent_by(const orvel_host::t_object* box, const sent_values& values, const char* name,
                                std::optional<box_fault>& fault) noexcept;

} // namespace orvel_runner
