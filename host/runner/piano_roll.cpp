/*
 * Turns two parsed MIDI files into one SVG string with a panel for each. notes_of pairs note-ons
 * with note-offs into start and end ticks. piano_roll_svg then works out one pitch range and one
 * tick scale over both files and passes them to draw_panel for each panel, so equal ticks and
 * pitches land at the same place in both. The SVG grows by appending, so what is appended later is
 * painted on top.
 */
#include "piano_roll.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace orvel_runner {
namespace {

constexpr double roll_width = 960;
constexpr double margin = 10;
constexpr double label_height = 22;
constexpr double row_height = 6;
constexpr double panel_gap = 16;

struct drawn_note {
    std::uint64_t start;
    std::uint64_t end;
    int channel;
    int note;
    int velocity;
};

// The end of the longest track. The last event is compared too, in case it lies past the track's
// end_tick, and it stands for the whole track because a track is in tick order.
std::uint64_t length_of(const midi::smf_file& file) {
    std::uint64_t length = 0;
    for (const midi::smf_track& track : file.tracks) {
        length = std::max(length, track.end_tick);
        if (!track.events.empty())
            length = std::max(length, track.events.back().tick);
    }
    return length;
}

std::vector<drawn_note> notes_of(const midi::smf_file& file) {
    std::vector<drawn_note> notes;
    std::map<std::pair<int, int>, std::deque<std::size_t>> sounding; // by channel and note
    for (const midi::placed_event& placed : midi::time_order(file)) {
        const auto key = midi::key_event_of(*placed.event);
        if (!key)
            continue;
        std::deque<std::size_t>& open = sounding[{key->channel, key->note}];
        if (key->velocity > 0) {
            // The queue holds indices into notes, not pointers, because push_back may move the
            // vector's elements. The end of 0 set below stays until a note-off or the end of the
            // file fills it in.
            open.push_back(notes.size());
            notes.push_back({placed.event->tick, 0, key->channel, key->note, key->velocity});
        } else if (!open.empty()) {
            // First in, first out: with note-ons at ticks 0 and 100 and note-offs at 200 and 300,
            // the notes are 0 to 200 and 100 to 300. A note-off with nothing open is ignored.
            notes[open.front()].end = placed.event->tick;
            open.pop_front();
        }
    }
    const std::uint64_t length = length_of(file);
    for (const auto& [channel_and_note, open] : sounding)
        for (const std::size_t n : open)
            notes[n].end = length;
    return notes;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct scales {
    double ticks_to_x;
    int lowest;
    int highest;
    double panel_height() const { return (highest - lowest + 1) * row_height; }
};

void draw_panel(std::string& svg, const std::string& label, const std::vector<drawn_note>& notes, double top,
                const scales& s) {
    svg += "<text x=\"" + number(margin) + "\" y=\"" + number(top + 15) + "\">" + escaped(label) + "</text>\n";
    const double roll_top = top + label_height;
    svg += "<rect class=\"panel\" x=\"" + number(margin) + "\" y=\"" + number(roll_top) + "\" width=\"" +
           number(roll_width) + "\" height=\"" + number(s.panel_height()) + "\" fill=\"#f4f4f4\" stroke=\"#999\"/>\n";
    // These stripes come before the notes so that the notes cover them. Rows count down from the
    // highest note, which has row 0.
    for (int note = s.lowest; note <= s.highest; ++note)
        if (note % 12 == 0) // each C, to find one's way
            svg += "<rect x=\"" + number(margin) + "\" y=\"" + number(roll_top + (s.highest - note) * row_height) +
                   "\" width=\"" + number(roll_width) + "\" height=\"" + number(row_height) + "\" fill=\"#e2e2e2\"/>\n";
    for (const drawn_note& n : notes) {
        const double x = margin + static_cast<double>(n.start) * s.ticks_to_x;
        // A very short or zero-length note still gets one pixel, so it stays visible. The unsigned
        // subtraction relies on a note's end not lying before its start, which the tick order
        // gives.
        const double width = std::max(static_cast<double>(n.end - n.start) * s.ticks_to_x, 1.0);
        const double y = roll_top + (s.highest - n.note) * row_height;
        // Channels spread over the hue circle in integer steps: channel 4 gives 4 * 360 / 16 = 90
        // degrees. Opacity runs from about 0.3 up to 1.0 at velocity 127, and the bar is one pixel
        // lower than its row to part neighbouring rows.
        svg += "<rect class=\"note\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
               "\" height=\"" + number(row_height - 1) + "\" fill=\"hsl(" + std::to_string(n.channel * 360 / 16) +
               ",70%,40%)\" fill-opacity=\"" + number(0.3 + 0.7 * n.velocity / 127.0) + "\"/>\n";
    }
}

} // namespace

std::string piano_roll_svg(const piano_roll_panel& upper, const piano_roll_panel& lower) {
    const std::vector<drawn_note> panels[] = {notes_of(*upper.file), notes_of(*lower.file)};
    std::vector<int> pitches;
    for (const std::vector<drawn_note>& notes : panels)
        for (const drawn_note& n : notes)
            pitches.push_back(n.note);
    scales s{0, 60, 72}; // an octave up from middle C when there are no notes
    if (!pitches.empty()) {
        const auto [lowest, highest] = std::minmax_element(pitches.begin(), pitches.end());
        s.lowest = *lowest;
        s.highest = *highest;
    }
    // At least 1, so that the division below has a nonzero divisor when both files are empty. A
    // length of 1920 ticks gives 960 / 1920 = 0.5 pixels per tick.
    const std::uint64_t length = std::max({length_of(*upper.file), length_of(*lower.file), std::uint64_t{1}});
    s.ticks_to_x = roll_width / static_cast<double>(length);

    const double panel_step = label_height + s.panel_height() + panel_gap;
    const double width = roll_width + 2 * margin;
    // The gap after the second panel is taken off and a margin put in its place. With the default
    // 13 rows a panel is 78 high, the step is 22 + 78 + 16 = 116 and the page 2 * 116 - 16 + 10 =
    // 226.
    const double height = 2 * panel_step - panel_gap + margin;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
                      number(height) + "\" viewBox=\"0 0 " + number(width) + ' ' + number(height) +
                      "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    draw_panel(svg, upper.label, panels[0], 0, s);
    draw_panel(svg, lower.label, panels[1], panel_step, s);
    svg += "</svg>\n";
    return svg;
}

} // namespace orvel_runner
