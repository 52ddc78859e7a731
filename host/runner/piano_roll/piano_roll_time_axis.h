#pragma once

// The time marks of a piano roll: lines at the bars and beats of a range of bars, and the bar
// numbers above them, in pixels from the left edge of the drawing.
//
// However many bars the range holds, the marks stay readable and few: bar lines are drawn
// every 1, 2, 5, 10, 20, ... bars, whatever keeps them a few pixels apart, beat lines only where
// every bar has its own line and the beats stand well apart, and a bar number only where the one
// before it leaves room. The first bar of the range and each bar where a time signature sets in
// carry that signature beside their number ("1 4/4"); they go first, the bars of the regular
// count fill in between.

#include "midi/bar_grid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_runner {

struct bar_range {
    std::uint64_t first; // from 1
    std::uint64_t last;  // no earlier than first
};

struct bar_label {
    double x;
    std::string text;
};

struct time_marks {
    std::vector<double> bar_lines;
    std::vector<double> beat_lines;
    std::vector<bar_label> labels;
};

// Rough width of a label's character, to keep labels apart without measuring text.
constexpr double label_character_width = 6.5;

time_marks mark_time(const midi::bar_grid& grid, bar_range range, double width);

} // namespace orvel_runner
