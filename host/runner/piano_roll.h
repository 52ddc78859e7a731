#pragma once

// A piano roll of two MIDI files as SVG text: the first above, the second below, on the same
// scales, so that what a render changed lines up with what it was given.
//
// Each note is one rectangle of class "note": pitch on the vertical axis (one row per note
// number, high notes on top, the rows spanning the lowest to the highest note of both files),
// ticks on the horizontal one, colour by channel and opacity by velocity. A note-off ends the
// earliest sounding note of its channel and number; a note still sounding at the end of its
// file is drawn to the end. Plain SVG text, nothing to load.

#include "midi/smf.h"

#include <string>

namespace orvel_runner {

struct piano_roll_panel {
    std::string label;
    const midi::smf_file* file;
};

std::string piano_roll_svg(const piano_roll_panel& upper, const piano_roll_panel& lower);

} // namespace orvel_runner
