#pragma once

// One channel's note events through a box, and what the box sends back as note events: the one
// routine that `render` and `live` both play a channel with.
//
// A note event goes in as the velocity into inlet 1 (0 for a note-off), then the note number
// into inlet 0, through inlet handles found once, so that playing an event allocates nothing,
// takes no lock and looks nothing up: `live` calls it on the audio thread. The values the box
// sends meanwhile are caught on the calling thread (collect() below, which the host's outlet
// observer must call) in fixed storage, and turned into note messages:
//
// Each note number the box sends is a note-on with the velocity it sent last, or a note-off when
// that velocity is 0. A note number sent alone changes the pitch of the sounding note; on a MIDI
// wire, where pitch has no such meaning, the new note starts and the one it replaces ends at the
// same moment (legato for a synthesizer that overlaps them). The same rule covers any note the
// box starts while another still sounds and that the box does not end itself: every note ends,
// and the line stays a single line. A note number sent alone that is already sounding, or sent
// while nothing sounds (the last velocity sent was 0), changes nothing, and a note-off is sent
// only for a note that sounds.
//
// A box that sends a value that is no MIDI data byte, or more values for one event than the
// fixed storage holds, has that value dropped and the first such fault kept, to be reported
// off the audio thread.

#include "orvel_host/patch.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel_runner {

constexpr int midi_channel_count = 16;
// The ports of a box that plays notes, inlets and outlets alike.
constexpr long note_port = 0;
constexpr long velocity_port = 1;
constexpr std::uint8_t note_off_status = 0x80;
constexpr std::uint8_t note_on_status = 0x90;
constexpr std::uint8_t control_change_status = 0xB0;
constexpr std::uint8_t sustain_controller = 64;
constexpr std::uint8_t all_sound_off_controller = 120;
constexpr std::uint8_t all_notes_off_controller = 123;

// A note-on or note-off, its channel in the status byte.
struct note_message {
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
};

// Where a channel's note messages go, in order.
class note_sink {
public:
    virtual void send(const note_message& message) = 0;

protected:
    ~note_sink() = default;
};

// The values that left outlets on one thread during one delivery.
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
    const value* begin() const noexcept { return values_.data(); }
    const value* end() const noexcept { return values_.data() + count_; }
    bool overflowed() const noexcept { return overflowed_; }

private:
    std::array<value, capacity> values_{};
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

// For the host's outlet observer: hands the value to the delivery under way on the calling
// thread that is collecting what boxes send (below), if one is. Returns whether one took it; a
// value sent on any other occasion (a script line, say) is the caller's to deal with.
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

// Where the velocities of a box's notes come from: its own velocity outlet, or the outlet of the
// last box of a chain its velocities pass through.
struct velocity_source {
    orvel_host::t_object* box;
    long outlet;
};

// A chain "A | B | C": A's velocity outlet into B's left inlet, B's outlet into C's, and so on.
// Answers where the chain's velocities leave: A's own velocity outlet when there is no later box.
velocity_source connect_chain(orvel_host::t_object* first, const std::vector<orvel_host::t_object*>& later);

// A box playing one channel. It does not own the box, which must outlive it.
class channel_box {
public:
    // Throws std::invalid_argument when the box lacks the inlets a note event needs. Without a
    // source, the velocities are the box's own.
    channel_box(orvel_host::t_object* box, int channel, std::optional<velocity_source> velocities = std::nullopt);

    // One note event: into the box, and what it sent into `out`. What the plug-in throws passes
    // through.
    void play(int note, int velocity, note_sink& out);

    // Clears the box, and ends whatever still sounds.
    void clear(note_sink& out);

    // Values the box sent on another occasion, in the order they were sent.
    void take(const sent_values& values, note_sink& out);

    orvel_host::t_object* box() const noexcept { return box_; }
    int channel() const noexcept { return channel_; }
    // Whether the channel had note-ons and the box started none.
    bool fell_silent() const noexcept { return note_ons_in_ > 0 && note_ons_out_ == 0; }
    // The first fault of what the box sent, if any.
    const std::optional<box_fault>& fault() const noexcept { return fault_; }

private:
    void write(const sent_values& values, note_sink& out);
    void end_notes_but(std::optional<int> kept, note_sink& out);
    void end_note(int note, note_sink& out);
    std::optional<int> data_byte(orvel_host::t_atom_long value, const char* name) noexcept;
    void keep_fault(const box_fault& fault) noexcept;

    orvel_host::t_object* box_;
    velocity_source velocities_;
    int channel_;
    orvel_host::inlet_handle note_inlet_;
    orvel_host::inlet_handle velocity_inlet_;
    orvel_host::t_symbol* clear_;
    sent_values sent_;
    int velocity_ = 0;          // the last velocity the box sent
    std::bitset<128> sounding_; // the notes started and not ended yet
    std::size_t note_ons_in_ = 0;
    std::size_t note_ons_out_ = 0;
    std::optional<box_fault> fault_;
};

} // namespace orvel_runner
