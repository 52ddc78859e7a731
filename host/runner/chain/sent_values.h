#pragma once

// What boxes send while the runner delivers to them, caught on the delivering thread in fixed
// storage: the host's outlet observer hands each value to collect(), which keeps it for the
// delivery under way on that thread, if one is collecting. So playing a note event allocates
// nothing and takes no lock, and `live` does it on the audio thread.
//
// The same storage holds the note numbers and velocities that pass from one stage of a chain to
// the next. A value that is no MIDI data byte, or one more than the storage holds, is dropped,
// and the first such fault is kept, to be reported off the audio thread.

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

    void add(const orvel_host::sent_value& v) noexcept;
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
std::optional<int> data_byte(orvel_host::t_atom_long value, const char* name, std::optional<box_fault>& fault) noexcept;

// Adds to `notes` the note numbers and velocities among `values` that `box` sent, in order.
void add_notes_of(const orvel_host::t_object* box, const sent_values& values, sent_values& notes,
                  std::optional<box_fault>& fault) noexcept;

// The last value `box` sent on its first outlet among `values`, if any: what a box of one inlet
// and one outlet made of what it got.
std::optional<int> last_sent_by(const orvel_host::t_object* box, const sent_values& values, const char* name,
                                std::optional<box_fault>& fault) noexcept;

} // namespace orvel_runner
