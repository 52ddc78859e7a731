#pragma once

// A piano roll of a render as SVG text, to see at a glance which notes the line kept: the input
// in one panel, the output below it on the same scales, and in the output panel a faint copy of
// the input under the output's notes, so that what the line dropped, shortened or moved shows
// as faint notes left uncovered.
//
// Rows are note numbers, high notes on top, light rows for the black keys and each C named
// (C4 is 60); the rows span whole octaves around the notes drawn. Columns are time, marked in
// the input's bars and beats (midi/bar_grid.h), with the bar numbers above each panel and the
// time signature wherever it sets in. One colour per channel, paler for softer notes, and a
// legend that says so. A channel that was not rendered, whose notes passed through as they were,
// is drawn in outline, so that its notes are not taken for the line's. The title names the file
// (its base name, not the folder it was in), the box that rendered it and the channels it
// rendered.
//
// The drawing is a fixed number of pixels wide, and what falls within one pixel merges
// (piano_roll_notes.h), so a long file gives a drawing no larger than a short one of as many
// rows: to see a long file's detail, draw a range of its bars. Plain SVG text, nothing to load.

#include "midi/smf_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel_runner {

struct piano_roll_files {
    std::string input_name; // as given: the title shows its base name
    std::string box_text;
    std::vector<int> rendered_channels; // from 0; the notes of every other channel passed through
    const midi::smf_view& input;
    const midi::smf_view& output;
};

// The bars to draw, counting from 1; by default from the first bar to the one the files end in.
struct piano_roll_options {
    std::optional<std::uint64_t> first_bar;
    std::optional<std::uint64_t> last_bar;
};

// Throws std::invalid_argument when a bar is 0, or the first bar comes after the last.
std::string piano_roll_svg(const piano_roll_files& files, const piano_roll_options& options = {});

} // namespace orvel_runner
