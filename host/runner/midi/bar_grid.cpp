/*
 * Divides a MIDI file's ticks into bars. The constructor walks the events in time order and turns
 * time signatures into spans, each with a start tick, a first bar number and a beat length. The
 * queries find the span by binary search and do the rest by arithmetic, so they rely on spans
 * sorted by tick and by bar. A span at tick 0 is put in first, so there is always one to find.
 */
#include "midi/bar_grid.h"

#include "midi/time_order.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace orvel_runner::midi {
namespace {

constexpr std::uint8_t time_signature_type = 0x58;
constexpr int finest_note_value_power = 7; // 1/128
// Bar numbers stay where a double still counts them one by one.
constexpr double most_bars = 9007199254740992.0; // 2^53

double ticks_per_quarter(std::uint16_t division) {
    double ticks = division;
    if (division & 0x8000) {
        // With the top bit set, the high byte is the negated frame rate and the low byte the ticks
        // per frame. Division 0xE728 gives 25 frames of 40 ticks, so half a second is 25 * 40 / 2
        // = 500 ticks.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        const double frames_per_second = frames == 29 ? 30 / 1.001 : frames; // 29 is 30 drop-frame
        ticks = frames_per_second * (division & 0xFF) / 2;
    }
    return ticks > 0 ? ticks : 1; // a division of nothing: each tick a quarter note
}

std::optional<meter> meter_of(const event_view& e) {
    // The size is tested before the data is read. Zero beats would make a bar of no length, by
    // which the constructor later divides.
    if (e.status != meta_status || e.meta_type != time_signature_type || e.size < 2 || e.data[0] == 0 ||
        e.data[1] > finest_note_value_power)
        return std::nullopt;
    // The second byte is a power of two: data 6, 3 means 6/8.
    return meter{e.data[0], 1 << e.data[1]};
}

std::uint64_t whole_bars(double bars) {
    // Capped before the cast, because converting a double too large for the integer type is
    // undefined.
    return static_cast<std::uint64_t>(std::min(std::floor(bars), most_bars));
}

} // namespace

bar_grid::bar_grid(const smf_view& file) : time_code_((file.division() & 0x8000) != 0) {
    const double quarter = ticks_per_quarter(file.division());
    const auto span_of = [quarter](double start, std::uint64_t first_bar, meter m) {
        // At 480 ticks a quarter, an eighth-note beat is 480 * 4 / 8 = 240 ticks.
        return meter_span{start, first_bar, m, quarter * 4 / m.note_value};
    };
    spans_.push_back(span_of(0, 1, meter{}));
    time_order events(file);
    for (placed_event placed; events.next(placed);) {
        const std::optional<meter> m = meter_of(placed.event);
        if (!m)
            continue;
        from_time_signatures_ = true;
        const double tick = static_cast<double>(placed.event.tick);
        meter_span& last = spans_.back();
        if (tick == last.start) { // the later of two at one tick holds
            // Keeps the bar number, so a signature at tick 0 simply replaces the 4/4 put in above.
            last = span_of(tick, last.first_bar, *m);
            continue;
        }
        const double bars = (tick - last.start) / last.bar_ticks();
        const double nearest = std::round(bars);
        // Beat lengths may be fractions, so a bar line is matched within a small tolerance that
        // grows with the bar count.
        const bool on_bar_line = std::abs(bars - nearest) <= 1e-9 * std::max(1.0, bars);
        // Repeating the meter on a bar line changes nothing. Inside a bar it still starts a new
        // span, because the count restarts there.
        if (on_bar_line && *m == last.meter)
            continue;
        // The bar it falls in, cut short, still counts.
        const std::uint64_t bars_before = on_bar_line ? whole_bars(nearest) : whole_bars(bars) + 1;
        // With 4/4 bars of 1920 ticks, a change at 4800 falls 2.5 bars in: three bars come before
        // it and the new span starts at bar 4. A change at 3840 starts at bar 3.
        spans_.push_back(span_of(tick, std::min(last.first_bar + bars_before, whole_bars(most_bars)), *m));
    }
}

const meter_span& bar_grid::span_of_bar(std::uint64_t bar) const {
    const auto after = std::upper_bound(spans_.begin(), spans_.end(), bar,
                                        [](std::uint64_t b, const meter_span& s) { return b < s.first_bar; });
    // The span before the first one that starts later holds the bar; bar 0, before them all, gets
    // the first span.
    return after == spans_.begin() ? spans_.front() : *std::prev(after);
}

double bar_grid::bar_start(std::uint64_t bar) const {
    const meter_span& span = span_of_bar(bar);
    // The max keeps the unsigned subtraction from wrapping for bar 0, which gets the start of bar
    // 1.
    return span.start + static_cast<double>(std::max(bar, span.first_bar) - span.first_bar) * span.bar_ticks();
}

double bar_grid::bar_end(std::uint64_t bar) const {
    const meter_span& span = span_of_bar(bar);
    // span_of_bar() returns a reference into spans_, so the distance from its data is the index.
    const std::size_t index = static_cast<std::size_t>(&span - spans_.data());
    // In the example of 4800, bar 3 ends there and not at 5760, where a full bar would.
    if (index + 1 < spans_.size() && bar + 1 >= spans_[index + 1].first_bar)
        return spans_[index + 1].start; // the last bar of its meter, perhaps cut short
    const double start = bar_start(bar);
    // Far out, a bar may be shorter than a double can add: it still ends after it starts.
    return std::max(start + span.bar_ticks(), std::nextafter(start, std::numeric_limits<double>::infinity()));
}

std::uint64_t bar_grid::bar_at(double tick) const {
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), tick, [](double t, const meter_span& s) { return t < s.start; });
    const auto span = after == spans_.begin() ? spans_.begin() : std::prev(after);
    // A tick below zero counts as the start of the first span and gives bar 1.
    const std::uint64_t bar = span->first_bar + whole_bars(std::max(0.0, tick - span->start) / span->bar_ticks());
    // Rounding in the division could lift a tick just before a change into the next span's first
    // bar; the min keeps it in its own span.
    return after == spans_.end() ? bar : std::min(bar, after->first_bar - 1);
}

} // namespace orvel_runner::midi
