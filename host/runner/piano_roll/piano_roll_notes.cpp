/*
 * Turns a file's note events into the bars to draw, in pixel columns. draw_notes feeds the events
 * in time order to a note_drawer, which keeps a queue of sounding notes and one unfinished bar for
 * each channel and note number. A note that ends goes through place, which either grows the
 * unfinished bar or emits it and starts another. finish must come last and once: it ends the notes
 * still sounding, emits the bars left over and moves the result out.
 */
#include "piano_roll/piano_roll_notes.h"

#include "midi/time_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace orvel_runner {
namespace {

constexpr int midi_notes = 128;
constexpr int wide_note = 3; // columns: wide enough to spare one for a gap

// Splits 1 to 127 into four bands: 1 to 32 give 0, 33 gives 32 * 4 / 127 = 1, and 127 gives 504 /
// 127 = 3, so the result stays a valid index.
int band_of(int velocity) {
    return (std::clamp(velocity, 1, 127) - 1) * velocity_bands / 127;
}

// One row of one channel: the notes that sound on it, oldest first, and the bar being merged.
struct key_row {
    struct sounding_note {
        std::uint64_t start;
        int velocity;
    };
    struct open_bar {
        int begin;
        int end;      // the column after the last the notes cover
        int velocity; // the loudest
        bool gap;     // whether its last column is left empty
    };
    std::vector<sounding_note> sounding;
    // The index of the earliest note not yet ended. Ended notes stay in the vector until none
    // sounds; then note_off clears it and sets this back to 0.
    std::size_t oldest = 0;
    std::optional<open_bar> bar;
};

class note_drawer {
public:
    explicit note_drawer(const column_scale& scale) : scale_(scale), rows_(std::size_t{midi_channels} * midi_notes) {}

    void note_on(const midi::key_event& key, std::uint64_t tick) { row(key).sounding.push_back({tick, key.velocity}); }

    void note_off(const midi::key_event& key, std::uint64_t tick) {
        key_row& r = row(key);
        if (r.oldest == r.sounding.size())
            return; // nothing sounds there
        place(key.channel, key.note, r.sounding[r.oldest], tick);
        if (++r.oldest == r.sounding.size()) {
            r.sounding.clear();
            r.oldest = 0;
        }
    }

    // Ends what still sounds at `end` and hands the bars over.
    drawn_notes finish(std::uint64_t end) {
        for (int channel = 0; channel < midi_channels; ++channel)
            for (int note = 0; note < midi_notes; ++note) {
                key_row& r = rows_[index(channel, note)];
                for (std::size_t n = r.oldest; n < r.sounding.size(); ++n)
                    place(channel, note, r.sounding[n], end);
                if (r.bar)
                    emit(channel, note, *r.bar);
            }
        return std::move(drawn_);
    }

private:
    static std::size_t index(int channel, int note) {
        // Rows lie channel by channel: channel 9, note 38 is row 9 * 128 + 38 = 1190.
        return static_cast<std::size_t>(channel) * midi_notes + static_cast<std::size_t>(note);
    }
    key_row& row(const midi::key_event& key) { return rows_[index(key.channel, key.note)]; }

    double column_of(std::uint64_t tick) const {
        const double column = (static_cast<double>(tick) - scale_.first_tick) / scale_.ticks_per_column;
        return std::clamp(column, 0.0, static_cast<double>(scale_.columns));
    }

    // Notes of one row come here in the order they started, so a bar only ever grows rightwards.
    void place(int channel, int note, const key_row::sounding_note& n, std::uint64_t end) {
        const double last_tick = scale_.first_tick + scale_.ticks_per_column * scale_.columns;
        const auto start = static_cast<double>(n.start);
        // A note that begins before the drawing and ends within it is kept and cut at the left
        // edge. One that only reaches the left edge is left out.
        if (start >= last_tick || (start < scale_.first_tick && static_cast<double>(end) <= scale_.first_tick))
            return; // outside the drawing
        // The start rounds down and the end rounds up, so each column the note touches is covered.
        // At 6.4 ticks per column, ticks 70 to 100 cover columns 10 up to but not including 16.
        // The limits keep the bar inside the drawing and at least one column wide.
        const int begin = std::min(static_cast<int>(std::floor(column_of(n.start))), scale_.columns - 1);
        const int stop = std::max(static_cast<int>(std::ceil(column_of(end))), begin + 1);
        // A note that reaches or passes the right edge has no gap, since no end of it is to be
        // seen there.
        const bool gap = stop - begin >= wide_note && static_cast<double>(end) < last_tick;
        std::optional<key_row::open_bar>& bar = rows_[index(channel, note)].bar;
        if (bar && (begin < bar->end || (begin == bar->end && !bar->gap))) {
            // The note that reaches furthest right decides about the gap. When two stop at the
            // same column, one without a gap wins, because it fills that column.
            if (stop > bar->end || (stop == bar->end && !gap))
                bar->gap = gap;
            bar->end = std::max(bar->end, stop);
            bar->velocity = std::max(bar->velocity, n.velocity);
            return;
        }
        // Later notes of this row begin no further left than this one, so none can touch the old
        // bar any more and it is final.
        if (bar)
            emit(channel, note, *bar);
        bar = key_row::open_bar{begin, stop, n.velocity, gap};
    }

    // A bar over columns 10 to 20 with a gap comes out as column 10, width 9. The channel and the
    // pitch limits are noted here, so notes outside the drawing do not widen the rows.
    void emit(int channel, int note, const key_row::open_bar& bar) {
        drawn_.rects[static_cast<std::size_t>(channel)][static_cast<std::size_t>(band_of(bar.velocity))].push_back(
            {bar.begin, bar.end - bar.begin - (bar.gap ? 1 : 0), note});
        drawn_.channels.set(static_cast<std::size_t>(channel));
        drawn_.lowest = std::min(drawn_.lowest, note);
        drawn_.highest = std::max(drawn_.highest, note);
    }

    column_scale scale_;
    std::vector<key_row> rows_;
    drawn_notes drawn_;
};

} // namespace

drawn_notes draw_notes(const midi::smf_view& file, const column_scale& scale) {
    note_drawer drawer(scale);
    midi::time_order events(file);
    for (midi::placed_event placed; events.next(placed);) {
        const auto key = midi::key_event_of(placed.event);
        if (!key)
            continue;
        // A key event with velocity 0 counts as a note-off.
        if (key->velocity > 0)
            drawer.note_on(*key, placed.event.tick);
        else
            drawer.note_off(*key, placed.event.tick);
    }
    return drawer.finish(file.end_tick());
}

} // namespace orvel_runner
