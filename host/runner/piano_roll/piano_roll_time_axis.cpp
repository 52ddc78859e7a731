/*
 * Works out where bar lines, beat lines and bar labels go for a range of bars. mark_time walks the
 * grid's spans, each a run of bars under one time signature, and clips them to the range. From the
 * width of a bar in pixels it picks how many bars to step between lines and between labels, so a
 * long range is thinned out. label_layout collects the labels and hands them back from left to
 * right.
 */
#include "piano_roll/piano_roll_time_axis.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace orvel_runner {
namespace {

constexpr double bar_line_gap = 12; // pixels, at least
constexpr double beat_line_gap = 8;
constexpr double label_gap = 48;   // between the bars the count labels
constexpr double label_inset = 3;  // a label stands right of its bar line
constexpr double label_margin = 6; // between two labels
// Stands for the end of the last span, which no other span bounds.
constexpr std::uint64_t no_bar = std::numeric_limits<std::uint64_t>::max();

// The smallest of 1, 2, 5, 10, 20, 50, ... bars that is at least `bars`.
std::uint64_t stride_for(double bars) {
    // At 5 pixels a bar, a gap of 12 asks for 2.4 bars and gets 5; anything up to 1 gets 1. The
    // search stops at a decade of 10^18, before the next multiplication by 10 would overflow.
    for (std::uint64_t decade = 1;; decade *= 10)
        for (const std::uint64_t step : {1, 2, 5})
            if (static_cast<double>(step * decade) >= bars || decade >= 1'000'000'000'000'000'000u)
                return step * decade;
}

// Calls fn for each bar of [from, to] whose number is 1 more than a multiple of stride.
template <class Fn>
void for_each_counted(std::uint64_t from, std::uint64_t to, std::uint64_t stride, Fn&& fn) {
    // The distance from `from` to the first bar that counts. For from 7 and stride 5 it is 5 - 6 %
    // 5 = 4, so bar 11; for from 6 the outer remainder turns 5 into 0, so bar 6 itself. Needs from
    // to be at least 1 and no greater than to.
    const std::uint64_t to_first = (stride - (from - 1) % stride) % stride;
    if (to_first > to - from) // none, perhaps for want of a bar number that large
        return;
    for (std::uint64_t bar = from + to_first;; bar += stride) {
        fn(bar);
        // Compares what is left, not bar + stride, which could wrap round near the largest bar
        // number.
        if (to - bar < stride)
            break;
    }
}

double label_width(const std::string& text) {
    return static_cast<double>(text.size()) * label_character_width;
}

std::string meter_text(const midi::meter& m) {
    return std::to_string(m.beats) + '/' + std::to_string(m.note_value);
}

// Labels kept apart: those that carry a time signature are placed first, left to right, then
// the count fills in where it does not crowd them.
class label_layout {
public:
    // Expects x to rise from call to call. A signature that would run into the one before it is
    // dropped.
    void place_signature(double x, std::string text) {
        if (signatures_.empty() || x >= end_of(signatures_.back()))
            signatures_.push_back({x, std::move(text)});
    }

    void place_count(double x, std::string text) {
        const auto next = std::lower_bound(signatures_.begin(), signatures_.end(), x,
                                           [](const bar_label& l, double at) { return l.x < at; });
        // The count must start right of both the last count and the signature before it; -1e300
        // stands for no label there.
        const double room_before =
            std::max(count_end_, next == signatures_.begin() ? -1e300 : end_of(*std::prev(next)));
        if (x < room_before || (next != signatures_.end() && x + label_width(text) + label_margin > next->x))
            return;
        counts_.push_back({x, std::move(text)});
        count_end_ = end_of(counts_.back());
    }

    // Both lists are in order of x already, so a merge is enough. The texts are moved out, so this
    // is for one call at the end.
    std::vector<bar_label> take() {
        std::vector<bar_label> all;
        std::merge(std::make_move_iterator(signatures_.begin()), std::make_move_iterator(signatures_.end()),
                   std::make_move_iterator(counts_.begin()), std::make_move_iterator(counts_.end()),
                   std::back_inserter(all), [](const bar_label& a, const bar_label& b) { return a.x < b.x; });
        return all;
    }

private:
    // Includes the margin, so a label may start exactly here.
    static double end_of(const bar_label& l) { return l.x + label_width(l.text) + label_margin; }

    std::vector<bar_label> signatures_;
    std::vector<bar_label> counts_;
    double count_end_ = -1e300;
};

} // namespace

time_marks mark_time(const midi::bar_grid& grid, bar_range range, double width) {
    const double first_tick = grid.bar_start(range.first);
    const double pixels_per_tick = width / (grid.bar_end(range.last) - first_tick);
    const auto x_of = [&](double tick) { return (tick - first_tick) * pixels_per_tick; };

    time_marks marks;
    label_layout labels;
    // With 0 as the last line, a line nearer than 12 pixels to the left edge is left out, the one
    // at the edge itself included.
    double last_line = 0; // the left edge is the frame's
    const auto add_bar_line = [&](double x) {
        if (x >= last_line + bar_line_gap && x < width) {
            marks.bar_lines.push_back(x);
            last_line = x;
        }
    };
    const std::vector<midi::meter_span>& spans = grid.spans();
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const midi::meter_span& span = spans[s];
        const bool last_span = s + 1 == spans.size();
        const std::uint64_t span_last = last_span ? no_bar : spans[s + 1].first_bar - 1;
        const std::uint64_t from = std::max(range.first, span.first_bar);
        const std::uint64_t to = std::min(range.last, span_last);
        // The span lies wholly outside the range.
        if (from > to)
            continue;
        const double bar_pixels = span.bar_ticks() * pixels_per_tick;
        // At 5 pixels a bar the stride is 5, which puts lines at bars 1, 6 and 11, 25 pixels
        // apart.
        const std::uint64_t line_stride = stride_for(bar_line_gap / bar_pixels);
        // Beats are drawn only where every bar is counted for a line and beats are at least 8
        // pixels apart.
        const bool beats_shown = line_stride == 1 && span.beat_ticks * pixels_per_tick >= beat_line_gap;

        const double from_x = x_of(grid.bar_start(from));
        // When the range begins in the middle of a span, its first bar still gets the time
        // signature in force.
        labels.place_signature(from_x + label_inset, std::to_string(from) + ' ' + meter_text(span.meter));
        // The bar where a signature sets in may not be one the stride counts, so it gets its line
        // here. If it is counted as well, the second attempt fails the distance test and adds
        // nothing.
        add_bar_line(from_x);
        for_each_counted(from, to, line_stride, [&](std::uint64_t bar) {
            const double start = grid.bar_start(bar);
            add_bar_line(x_of(start));
            if (!beats_shown)
                return;
            // The next time signature may cut a span's last bar short, so its beats stop at that
            // span's start. A 4/4 bar with beats of 480 ticks cut at 960 keeps only the line at
            // 480. Beat 0 is the bar line itself.
            const double end = bar == span_last ? spans[s + 1].start : start + span.bar_ticks();
            for (int beat = 1; beat < span.meter.beats && start + beat * span.beat_ticks < end; ++beat)
                marks.beat_lines.push_back(x_of(start + beat * span.beat_ticks));
        });
        for_each_counted(from, to, stride_for(label_gap / bar_pixels), [&](std::uint64_t bar) {
            // The first bar's number is already part of the signature's label.
            if (bar != from)
                labels.place_count(x_of(grid.bar_start(bar)) + label_inset, std::to_string(bar));
        });
    }
    marks.labels = labels.take();
    return marks;
}

} // namespace orvel_runner
