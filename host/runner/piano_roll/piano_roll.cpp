/*
 * Lays out an SVG page comparing a render's input with its output. The page constructor does the
 * measuring: it settles the bar range, then the time marks, then the notes as pixel columns, and
 * last the rows that both panels share. svg() then appends title, input panel, output panel and
 * legend to body_ and wraps them in the svg element, whose height is known only once the legend is
 * laid out. The input panel must be drawn before the output panel, which reuses its notes by id
 * and needs the position it recorded.
 */
#include "piano_roll/piano_roll.h"

#include "midi/bar_grid.h"
#include "piano_roll/piano_roll_notes.h"
#include "piano_roll/piano_roll_time_axis.h"
#include "piano_roll/svg_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace orvel_runner {
namespace {

// The page, in pixels.
constexpr int roll_width = 1200; // one column per pixel
constexpr int margin = 16;
constexpr int key_column = 36; // the note names, left of the rolls
constexpr int roll_left = margin + key_column;
// 16 + 36 + 1200 + 16 = 1268 pixels.
constexpr int page_width = roll_left + roll_width + margin;
constexpr int title_height = 36;
constexpr int panel_label_height = 20;
constexpr int axis_height = 16;
constexpr int panel_gap = 18;
constexpr int legend_line = 20;
constexpr int swatch_width = 16;
constexpr int swatch_height = 10;

// Rows: as tall as fits a panel of about this height, within these limits.
constexpr int panel_height_goal = 360;
// The limits win over the goal: 12 rows would be 360 / 12 = 30 pixels each and are held to 12,
// while all 128 rows would get 2 and are raised to 4, which makes that panel 512 high.
constexpr int tallest_row = 12;
constexpr int shortest_row = 4;

constexpr double faint_opacity = 0.3;
// Indexed by velocity band, softest first, the order in which drawn_notes keeps its bars.
constexpr std::array<const char*, velocity_bands> band_opacity = {"0.4", "0.6", "0.8", "1"};
constexpr std::array<const char*, midi_channels> channel_colours = {
    "#1f6fb4", "#d9541e", "#2a9d3f", "#c0283a", "#7b4fb0", "#8c5a3c", "#d45fae", "#5f6b6d",
    "#a2a21a", "#17a5b8", "#0b3d91", "#e39b00", "#5a8f00", "#8b1a1a", "#4b2a82", "#00807a"};

// One decimal is enough for positions within a pixel. Whole numbers take the int overload below
// and are written without a decimal part.
std::string px(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string px(int value) {
    return std::to_string(value);
}

bool black_key(int note) {
    const int pitch_class = note % 12;
    return pitch_class == 1 || pitch_class == 3 || pitch_class == 6 || pitch_class == 8 || pitch_class == 10;
}

// The rows of both panels: whole octaves around the notes, C4 the C of note 60.
struct key_rows {
    int lowest;
    int highest;
    int height;

    // Widens the range to whole octaves: notes 62 to 75 give rows 60 to 83. Notes from 120 up
    // would end their octave at 131, so the top is held to 127, the last MIDI note.
    static key_rows around(int lowest_note, int highest_note) {
        if (lowest_note > highest_note) // no notes: the octave up from middle C
            lowest_note = highest_note = 60;
        // The height starts at 0 because it depends on count(), which needs both limits set first.
        key_rows rows{lowest_note - lowest_note % 12, std::min(highest_note - highest_note % 12 + 11, 127), 0};
        rows.height = std::clamp(panel_height_goal / rows.count(), shortest_row, tallest_row);
        return rows;
    }
    int count() const { return highest - lowest + 1; }
    int panel_height() const { return count() * height; }
    // The distance in pixels from the top of the roll to the top of the note's row; the highest
    // note has 0.
    int top_of(int note) const { return (highest - note) * height; }
};

// The bars to draw, and where they fall in ticks.
struct time_range {
    bar_range bars;
    double first_tick;
    double ticks;
};

// Settles the bars to draw and their extent in ticks. The grid is the input's, and the ticks of
// both files are read against it.
time_range range_of(const midi::bar_grid& grid, const piano_roll_files& files, const piano_roll_options& options) {
    // An unset option does not compare equal to 0, so only a bar given as 0 is refused.
    if (options.first_bar == std::uint64_t{0} || options.last_bar == std::uint64_t{0})
        throw std::invalid_argument("bars count from 1");
    const std::uint64_t end = std::max(files.input.end_tick(), files.output.end_tick());
    // The last tick inside the files is looked up, not the end itself, so that a file ending right
    // on a bar line does not gain an empty bar: with bars of 1920 ticks, an end of 3840 looks up
    // tick 3839, in bar 2. An empty file looks up tick 0.
    const std::uint64_t last_of_files = grid.bar_at(static_cast<double>(end > 0 ? end - 1 : 0));
    const std::uint64_t first = options.first_bar.value_or(1);
    // When only a first bar is given and it lies past the end of the files, that one bar is drawn
    // and nothing is thrown.
    const std::uint64_t last = options.last_bar.value_or(std::max(first, last_of_files));
    if (first > last)
        throw std::invalid_argument("the first bar, " + std::to_string(first) + ", comes after the last, " +
                                    std::to_string(last));
    const double first_tick = grid.bar_start(first);
    return {{first, last}, first_tick, grid.bar_end(last) - first_tick};
}

class page {
public:
    // Members are initialised in the order they are declared, and the initialisers lean on it:
    // range_ reads grid_, and marks_ reads both. Keep grid_, range_ and marks_ declared in that
    // order.
    page(const piano_roll_files& files, const piano_roll_options& options)
        : files_(files), grid_(files.input), range_(range_of(grid_, files, options)),
          marks_(mark_time(grid_, range_.bars, roll_width)), ranged_(options.first_bar || options.last_bar) {
        // Channels count from 0 here, and bitset::set throws std::out_of_range for a number of 16
        // or more.
        for (const int channel : files.rendered_channels)
            rendered_.set(static_cast<std::size_t>(channel));
        // Every column stands for the same number of ticks: a range of 7680 ticks gives 7680 /
        // 1200 = 6.4 per column.
        const column_scale scale{range_.first_tick, range_.ticks / roll_width, roll_width};
        notes_[0] = draw_notes(files.input, scale);
        notes_[1] = draw_notes(files.output, scale);
        // A file without bars reports lowest 127 and highest 0, which change nothing in min and
        // max when the other file has notes. When neither has, lowest stays above highest, the
        // case key_rows::around treats as no notes.
        rows_ = key_rows::around(std::min(notes_[0].lowest, notes_[1].lowest),
                                 std::max(notes_[0].highest, notes_[1].highest));
    }

    std::string svg() {
        // With one octave of 12-pixel rows this is 20 + 16 + 144 + 18 = 198, so the legend starts
        // at 36 + 2 * 198 = 432.
        const int panel_step = panel_label_height + axis_height + rows_.panel_height() + panel_gap;
        const int legend_top = title_height + 2 * panel_step;
        // Starting from an empty body lets svg() be called again without doubling the drawing.
        body_.clear();
        draw_title();
        draw_panel(title_height, "input", 0);
        draw_panel(title_height + panel_step, "output", 1);
        const int height = draw_legend(legend_top) + margin;
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
               px(page_width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(page_width) + ' ' + px(height) +
               "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" + svg_escaped(title_text()) +
               "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" + body_ + "</svg>\n";
    }

private:
    std::string base_name() const {
        const std::string name = std::filesystem::path(files_.input_name).filename().string();
        // A name that ends in a separator has no file name part, so it is shown as it was given.
        return name.empty() ? files_.input_name : name;
    }

    // Both ends are shown as soon as either was asked for; the one left out appears as the number
    // range_of settled on.
    std::string range_text() const {
        return ranged_ ? ", bars " + std::to_string(range_.bars.first) + " to " + std::to_string(range_.bars.last) : "";
    }

    // " on channel 1", " on channels 1, 2 and 10", " on no channel".
    std::string channels_text() const {
        std::vector<std::string> numbers;
        for (std::size_t channel = 0; channel < midi_channels; ++channel)
            if (rendered_[channel])
                numbers.push_back(std::to_string(channel + 1));
        if (numbers.empty())
            return " on no channel";
        std::string text = numbers.size() == 1 ? " on channel " : " on channels ";
        for (std::size_t n = 0; n < numbers.size(); ++n)
            text += (n == 0 ? "" : n + 1 == numbers.size() ? " and " : ", ") + numbers[n];
        return text;
    }

    // Plain text, escaped by svg() for the title element. draw_title builds the same wording from
    // its parts, because it styles them apart; a change of wording belongs in both.
    std::string title_text() const {
        return base_name() + " through " + files_.box_text + channels_text() + range_text();
    }

    void draw_title() {
        body_ += "<text class=\"title\" x=\"" + px(margin) + "\" y=\"" + px(margin + 8) +
                 "\" font-size=\"16\"><tspan font-weight=\"bold\">" + svg_escaped(base_name()) +
                 "</tspan> through <tspan font-family=\"monospace\">" + svg_escaped(files_.box_text) + "</tspan>" +
                 svg_escaped(channels_text() + range_text()) + "</text>\n";
    }

    // The paint of a channel's notes: filled for a rendered channel, outlined for one that
    // passed through.
    std::string paint_of(std::size_t channel, const std::string& opacity) const {
        const std::string colour = channel_colours[channel];
        if (rendered_[channel])
            return "fill=\"" + colour + "\" fill-opacity=\"" + opacity + '"';
        return "fill=\"none\" stroke=\"" + colour + "\" stroke-opacity=\"" + opacity + '"';
    }

    // Draws from back to front: key rows, time lines, the faint input, the notes, then the frame,
    // so the frame's edge stays whole over bars that touch it.
    void draw_panel(int top, const char* label, int which) {
        body_ += "<g class=\"panel\" id=\"" + std::string(label) + "\">\n<text x=\"" + px(margin) + "\" y=\"" +
                 px(top + 14) + "\" font-size=\"14\" font-weight=\"bold\">" + label + "</text>\n";
        const int axis_baseline = top + panel_label_height + 12;
        const int roll_top = top + panel_label_height + axis_height;
        draw_time_labels(axis_baseline);
        draw_keys(roll_top);
        draw_time_lines(roll_top);
        // The input's rectangles hold page positions, so the copy is shifted down by the distance
        // between the two rolls, 198 pixels in the one-octave case. That distance is right only
        // after the input panel has set input_roll_top_.
        if (which == 1) // the input, faint, under the output
            body_ += "<use xlink:href=\"#input-notes\" y=\"" + px(roll_top - input_roll_top_) + "\" opacity=\"" +
                     px(faint_opacity) + "\"/>\n";
        else
            input_roll_top_ = roll_top;
        draw_notes_of(notes_[which], roll_top, which == 0 ? "input-notes" : "output-notes");
        body_ += "<rect x=\"" + px(roll_left) + "\" y=\"" + px(roll_top) + "\" width=\"" + px(roll_width) +
                 "\" height=\"" + px(rows_.panel_height()) + "\" fill=\"none\" stroke=\"#888\"/>\n</g>\n";
    }

    void draw_time_labels(int baseline) {
        body_ += "<g class=\"bars\" fill=\"#555\" font-size=\"11\">\n<text x=\"" + px(roll_left - 6) + "\" y=\"" +
                 px(baseline) + "\" text-anchor=\"end\">bar</text>\n";
        // The label text goes in unescaped: mark_time makes it from digits, a space and a slash.
        for (const bar_label& label : marks_.labels)
            body_ +=
                "<text x=\"" + px(roll_left + label.x) + "\" y=\"" + px(baseline) + "\">" + label.text + "</text>\n";
        body_ += "</g>\n";
    }

    // Light rows for the black keys, a line under each C and its name.
    void draw_keys(int roll_top) {
        body_ += "<g class=\"keys\">\n";
        for (int note = rows_.lowest; note <= rows_.highest; ++note) {
            const int y = roll_top + rows_.top_of(note);
            if (black_key(note))
                body_ += "<rect x=\"" + px(roll_left) + "\" y=\"" + px(y) + "\" width=\"" + px(roll_width) +
                         "\" height=\"" + px(rows_.height) + "\" fill=\"#eceef2\"/>\n";
            // The name sits at about the middle of the row, its baseline 4 pixels below the
            // centre. The octave is note / 12 - 1, so note 60 gives C4 and note 0 gives C-1.
            if (note % 12 == 0)
                body_ += "<path d=\"M" + px(roll_left) + ' ' + px(y + rows_.height) + 'h' + px(roll_width) +
                         "\" stroke=\"#c4c8d0\"/>\n<text x=\"" + px(roll_left - 6) + "\" y=\"" +
                         px(y + rows_.height / 2 + 4) + "\" text-anchor=\"end\" font-size=\"11\">C" +
                         std::to_string(note / 12 - 1) + "</text>\n";
        }
        body_ += "</g>\n";
    }

    void draw_time_lines(int roll_top) {
        const auto lines = [&](const std::vector<double>& xs, const char* colour) {
            if (xs.empty())
                return;
            // All lines of one colour share a single path element, which keeps the text short.
            body_ += "<path stroke=\"" + std::string(colour) + "\" d=\"";
            // A line one pixel wide is sharp when its centre lies at half a pixel: a line at 100.7
            // in the roll becomes floor(152.7) + 0.5 = 152.5 on the page.
            for (const double x : xs)
                body_ +=
                    'M' + px(std::floor(roll_left + x) + 0.5) + ' ' + px(roll_top) + 'v' + px(rows_.panel_height());
            body_ += "\"/>\n";
        };
        // Beat lines go first, so that a bar line falling on the same pixel covers them.
        lines(marks_.beat_lines, "#e2e4e8");
        lines(marks_.bar_lines, "#a8acb4");
    }

    void draw_notes_of(const drawn_notes& notes, int roll_top, const char* id) {
        body_ += "<g class=\"notes\" id=\"" + std::string(id) + "\">\n";
        // Rows of 6 pixels or more give one up to part them from the next; lower rows are filled
        // whole, to keep the bars visible.
        const int height = rows_.height > 5 ? rows_.height - 1 : rows_.height;
        // One group for each channel and velocity band in use, so the paint is written once and
        // not on each rectangle.
        for (std::size_t channel = 0; channel < midi_channels; ++channel)
            for (std::size_t band = 0; band < velocity_bands; ++band) {
                if (notes.rects[channel][band].empty())
                    continue;
                body_ += "<g class=\"channel-" + std::to_string(channel + 1) + (rendered_[channel] ? "" : " passed") +
                         "\" " + paint_of(channel, band_opacity[band]) + ">\n";
                for (const note_rect& r : notes.rects[channel][band])
                    body_ += "<rect x=\"" + px(roll_left + r.column) + "\" y=\"" + px(roll_top + rows_.top_of(r.note)) +
                             "\" width=\"" + px(r.width) + "\" height=\"" + px(height) + "\"/>\n";
                body_ += "</g>\n";
            }
        body_ += "</g>\n";
    }

    // Returns the bottom of the legend.
    int draw_legend(int top) {
        body_ += "<g class=\"legend\">\n";
        int x = roll_left;
        int baseline = top + 10;
        // Adds a swatch with its text at x and moves x past them. The text's width is estimated
        // from its length in bytes, with 24 pixels to spare.
        const auto entry = [&](const std::string& swatches, const std::string& text) {
            const int width =
                static_cast<int>(std::ceil(static_cast<double>(text.size()) * label_character_width)) + 24;
            // An entry that would pass the roll's right edge starts a new line. One already at the
            // left stays there however long it is, since a new line would give it no more room.
            if (x > roll_left && x + swatch_width + width > roll_left + roll_width) {
                x = roll_left;
                baseline += legend_line;
            }
            body_ += "<g transform=\"translate(" + px(x) + ',' + px(baseline - swatch_height + 1) + ")\">" + swatches +
                     "</g>\n<text x=\"" + px(x + swatch_width + 6) + "\" y=\"" + px(baseline) + "\">" +
                     svg_escaped(text) + "</text>\n";
            x += swatch_width + 6 + width;
        };
        // left and width let several narrow strips stand side by side within one swatch.
        const auto swatch = [](const char* colour, const std::string& opacity, int left = 0, int width = swatch_width) {
            return "<rect x=\"" + px(left) + "\" width=\"" + px(width) + "\" height=\"" + px(swatch_height) +
                   "\" fill=\"" + colour + "\" fill-opacity=\"" + opacity + "\"/>";
        };
        // Channels of either panel are listed, so one whose notes are missing from the output is
        // still explained.
        const std::bitset<midi_channels> channels = notes_[0].channels | notes_[1].channels;
        const char* first_colour = nullptr; // of the first channel shown, for the swatches after
        for (std::size_t channel = 0; channel < midi_channels; ++channel)
            if (channels[channel]) {
                first_colour = first_colour ? first_colour : channel_colours[channel];
                const std::string name = "channel " + std::to_string(channel + 1);
                // The outlined swatch is inset by half a pixel and is one pixel smaller each way,
                // so that its stroke stays within the 16 by 10 of a filled one.
                if (rendered_[channel])
                    entry(swatch(channel_colours[channel], "1"), name);
                else
                    entry("<rect x=\"0.5\" y=\"0.5\" width=\"" + px(swatch_width - 1) + "\" height=\"" +
                              px(swatch_height - 1) + "\" " + paint_of(channel, "1") + "/>",
                          name + ", outlined: passed through, not rendered");
            }
        // With no channel shown, the swatches that follow still need a colour, and take that of
        // the first channel.
        first_colour = first_colour ? first_colour : channel_colours[0];
        if (channels.none())
            entry("", "no notes in these bars");
        std::string bands;
        // Four strips of 4 pixels, at 0, 4, 8 and 12, fill the 16-pixel swatch from softest to
        // loudest.
        for (std::size_t band = 0; band < velocity_bands; ++band)
            bands += swatch(first_colour, band_opacity[band], static_cast<int>(band) * 4, 4);
        entry(bands, "paler: softer (velocity)");
        x = roll_left;
        baseline += legend_line;
        entry(swatch(first_colour, px(faint_opacity)),
              "faint, in the output: the input's notes, so what the line dropped or moved is left uncovered");
        x = roll_left;
        baseline += legend_line;
        entry("", meter_note());
        body_ += "</g>\n";
        // The 4 pixels leave room for the parts of letters below the baseline; svg() adds the
        // page's margin.
        return baseline + 4;
    }

    std::string meter_note() const {
        std::string note = grid_.from_time_signatures() ? "bars and beats from the file's time signatures"
                                                        : "bars of 4/4: the file has no time signature";
        if (grid_.time_code())
            note += "; the file counts time code, so a quarter note is taken as half a second";
        return note;
    }

    // Held by reference, so the files must outlive the page. piano_roll_svg uses the page within a
    // single expression, which ensures it.
    const piano_roll_files& files_;
    midi::bar_grid grid_;
    time_range range_;
    time_marks marks_;
    std::array<drawn_notes, 2> notes_;
    bool ranged_;
    std::bitset<midi_channels> rendered_;
    key_rows rows_{};
    // Set by the input panel and read by the output panel.
    int input_roll_top_ = 0;
    std::string body_;
};

} // namespace

std::string piano_roll_svg(const piano_roll_files& files, const piano_roll_options& options) {
    return page(files, options).svg();
}

} // namespace orvel_runner
