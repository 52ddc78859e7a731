#pragma once

// Bars and beats of a Standard MIDI File: where each bar starts, so that a drawing of the file
// can be read against the musician's count rather than against ticks.
//
// A quarter note is `division` ticks. A time-code division counts frames of a second and has no
// beat; there a quarter note is taken as half a second, its length in a file that sets no tempo,
// so that the bars still come out regular. The meter comes from the time signature meta events
// of all tracks, 4/4 until the first. A time signature that falls inside a bar cuts that bar
// short and starts its own bars where it stands, as a player reading the file would hear it; one
// with no beats or a note value finer than 1/128 is ignored. Bars count from 1.
//
// Ticks are doubles here: a beat of a fine meter need not be a whole number of ticks, and bar
// numbers as large as a malformed file can ask for stay finite.

#include "midi/smf_reader.h"

#include <cstdint>
#include <vector>

namespace orvel_runner::midi {

struct meter {
    int beats = 4;      // in a bar
    int note_value = 4; // the note a beat is: 4 a quarter, 8 an eighth

    bool operator==(const meter& other) const { return beats == other.beats && note_value == other.note_value; }
};

// Bars of one meter from `start` to the next span.
struct meter_span {
    double start = 0; // tick
    std::uint64_t first_bar = 1;
    midi::meter meter;
    double beat_ticks = 1;

    double bar_ticks() const { return meter.beats * beat_ticks; }
};

class bar_grid {
public:
    explicit bar_grid(const smf_view& file);

    const std::vector<meter_span>& spans() const { return spans_; } // in time order, never empty
    // Whether the file's own time signatures set the meter (else it is 4/4 throughout).
    bool from_time_signatures() const { return from_time_signatures_; }
    bool time_code() const { return time_code_; }

    double bar_start(std::uint64_t bar) const;
    double bar_end(std::uint64_t bar) const; // where the next bar starts, after this one's start
    std::uint64_t bar_at(double tick) const; // the bar that holds the tick
    const meter_span& span_of_bar(std::uint64_t bar) const;

private:
    std::vector<meter_span> spans_;
    bool from_time_signatures_ = false;
    bool time_code_ = false;
};

} // namespace orvel_runner::midi
