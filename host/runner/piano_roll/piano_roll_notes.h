#pragma once

// The notes of a file as a piano roll draws them: a bar from note-on to note-off on the row of
// the note's number, in the drawing's pixel columns, apart for each channel.
//
// A note-off ends the earliest sounding note of its channel and number; a note still sounding
// at the end of its file lasts to the end. A note three columns wide or more leaves its last
// column empty, so that the same note struck again right after it shows as a second note.
// What one pixel cannot tell apart is one bar: notes of one channel on one row merge (keeping
// the loudest velocity) when they share a column, or when one starts where the last ended
// without a gap. However many notes a file holds, each row of each channel then has at most
// one bar per two columns, and the drawing's size follows its resolution, not the file's.
// Velocities come in four bands, as many as an eye tells apart in the opacity that shows them.

#include "midi/smf_reader.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace orvel_runner {

constexpr int midi_channels = 16;
constexpr int velocity_bands = 4;

// The drawing's columns: `columns` of them from `first_tick` on, each `ticks_per_column` long.
struct column_scale {
    double first_tick;
    double ticks_per_column;
    int columns;
};

struct note_rect {
    int column; // the first it covers
    int width;  // the columns it fills, at least 1
    int note;
};

struct drawn_notes {
    // By channel (from 0), then by velocity band, softest first.
    std::array<std::array<std::vector<note_rect>, velocity_bands>, midi_channels> rects;
    std::bitset<midi_channels> channels; // those with a bar
    int lowest = 127;                    // the note numbers of the bars; lowest > highest when none
    int highest = 0;
};

drawn_notes draw_notes(const midi::smf_view& file, const column_scale& scale);

} // namespace orvel_runner
