// The piano roll: the bars and beats of a file, its notes at the drawing's resolution, the time
// marks, and the drawing itself read back by an XML parser (libxml2) where the platform has one.

#include "midi/bar_grid.h"
#include "midi/smf_file.h"
#include "piano_roll/piano_roll.h"
#include "piano_roll/piano_roll_notes.h"
#include "piano_roll/piano_roll_time_axis.h"

#include <gtest/gtest.h>
#if PIANO_ROLL_XML_PARSER
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel_runner::midi::bar_grid;
using orvel_runner::midi::smf_event;
using orvel_runner::midi::smf_file;
using orvel_runner::midi::smf_track;
using orvel_runner::midi::smf_view;

// A file built as events, written and seen in place, as a render hands its files to the drawing.
class written_file {
public:
    // The view is made from the pointer and size of the bytes written just before it, so it reads
    // what this object holds, and only while the object lives.
    explicit written_file(const smf_file& file)
        : bytes_(orvel_runner::midi::write_smf(file)), view_(smf_view::of(bytes_.data(), bytes_.size())) {}
    const smf_view& view() const { return view_; }

private:
    // Declared before view_ because members are initialised in declaration order, and the view
    // needs the finished bytes.
    std::vector<std::uint8_t> bytes_;
    smf_view view_;
};

// Velocity chooses the status: above 0 gives a note-on (0x90), 0 gives a note-off (0x80), so a
// trailing 0 in the tests below marks a release. Channels count from 0 here and fill the low four
// bits: channel 9 struck is 0x99.
smf_event key(std::uint64_t tick, int channel, int note, int velocity) {
    const int status = velocity > 0 ? 0x90 : 0x80;
    // The 0 after the status is the field that holds the type of a meta event; time_signature puts
    // 0x58 there.
    return {tick,
            static_cast<std::uint8_t>(status | channel),
            0,
            {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}};
}

// The data starts with the beats in a bar, then the note value as a power of two: {3, 2, 24, 8} is
// 3/4 and {6, 3, 24, 8} is 6/8. It is passed on unchecked, so that a test can also write a short
// or meaningless event.
smf_event time_signature(std::uint64_t tick, std::vector<std::uint8_t> data) {
    return {tick, 0xFF, 0x58, std::move(data)};
}

// --- Bars and beats -------------------------------------------------------------------------

TEST(BarGrid, CountsBarsFromTheDivisionAndTheTimeSignatures) {
    // Each pair in bar_starts is a bar number, counted from 1, and the tick where that bar starts;
    // bars not listed are not checked.
    struct bar_case {
        const char* what;
        std::uint16_t division;
        std::vector<smf_event> events;
        std::vector<std::pair<std::uint64_t, double>> bar_starts;
        bool from_time_signatures;
    };
    // At 96 ticks to a quarter a 4/4 bar is 4 * 96 = 384 ticks and a 3/4 bar 288. In the 6/8 case
    // an eighth is 48 ticks, so a full bar is 288: bar 2 starts at 384, is cut off at 500 by the
    // new meter, and bar 4 follows at 500 + 288 = 788. With time code there are 25 * 40 = 1000
    // ticks a second, so a quarter is 500 and bar 2 starts at 2000.
    const bar_case cases[] = {
        {"4/4 when there is none", 96, {}, {{1, 0}, {2, 384}, {3, 768}}, false},
        {"3/4 from the start", 96, {time_signature(0, {3, 2, 24, 8})}, {{2, 288}, {5, 1152}}, true},
        {"3/4 from bar 3", 96, {time_signature(768, {3, 2, 24, 8})}, {{3, 768}, {4, 1056}}, true},
        {"6/8 inside bar 2 cuts it short",
         96,
         {time_signature(500, {6, 3, 24, 8})},
         {{2, 384}, {3, 500}, {4, 788}},
         true},
        {"the later of two at one tick",
         96,
         {time_signature(0, {2, 2, 24, 8}), time_signature(0, {5, 2, 24, 8})},
         {{2, 480}},
         true},
        {"the same meter again changes nothing", 96, {time_signature(384, {4, 2, 24, 8})}, {{3, 768}}, true},
        {"time code: a quarter is half a second", 0xE728 /* 25 frames of 40 ticks */, {}, {{2, 2000}}, false},
        {"a division of 0: a tick is a quarter", 0, {}, {{2, 4}}, false},
        {"no beats, a note value finer than 1/128 and a short event are ignored",
         96,
         {time_signature(0, {0, 2, 24, 8}), time_signature(0, {3, 8, 24, 8}), time_signature(0, {3})},
         {{2, 384}},
         false},
    };
    for (const bar_case& c : cases) {
        // The events go in the second track, after an empty one, so the grid has to find time
        // signatures outside the first track. The written file is a temporary that ends with this
        // statement, so the checks below also need a grid that no longer reads its bytes.
        const bar_grid grid(written_file(smf_file{1, c.division, {smf_track{{}, 0}, smf_track{c.events, 0}}}).view());
        for (const auto& [bar, start] : c.bar_starts) {
            EXPECT_DOUBLE_EQ(grid.bar_start(bar), start) << c.what << ", bar " << bar;
            // A tick exactly on a boundary belongs to the bar that starts there, not to the one
            // that ends there.
            EXPECT_EQ(grid.bar_at(start), bar) << c.what;
            // Bar 1 has no bar before it whose end could be compared.
            if (bar > 1) {
                EXPECT_DOUBLE_EQ(grid.bar_end(bar - 1), start) << c.what << ", bar " << bar - 1;
            }
        }
        EXPECT_EQ(grid.from_time_signatures(), c.from_time_signatures) << c.what;
    }
}

TEST(BarGrid, BarsFarOutStayFinite) {
    // 1/128 beats of a division of 1: bars a fraction of a tick long, at the last tick there is.
    const bar_grid grid(written_file(smf_file{0, 1, {smf_track{{time_signature(0, {1, 7, 24, 8})}, 0}}}).view());
    // A 1/128 note is 4/128 of a quarter, here 1/32 of a tick. At that length 1.8e19 ticks hold
    // about 5.8e20 bars, more than a 64-bit number can count, so no exact number is expected: only
    // one past bar 1 whose start stays in range.
    const std::uint64_t bar = grid.bar_at(1.8e19);
    EXPECT_GT(bar, 1u);
    EXPECT_LT(grid.bar_start(bar), 1.9e19);
    // The largest bar number has no successor, as adding 1 wraps to 0. At 1/32 of a tick a bar it
    // starts near 5.8e17, where neighbouring doubles are at least 64 apart, so simply adding the
    // bar's length would leave the start unchanged; the end must still be greater.
    EXPECT_GT(grid.bar_end(~std::uint64_t{0}), grid.bar_start(~std::uint64_t{0}));
}

// --- Notes at the drawing's resolution -------------------------------------------------------

struct rect_at {
    // One drawn rectangle with its channel and velocity band written out, which in drawn_notes are
    // only the indexes of the list that holds it.
    int channel;
    int band;
    int column;
    int width;
    int note;
    bool operator==(const rect_at& o) const {
        return channel == o.channel && band == o.band && column == o.column && width == o.width && note == o.note;
    }
};

// GoogleTest prints a mismatch through this operator, which it finds because it is in the same
// namespace as rect_at.
std::ostream& operator<<(std::ostream& out, const rect_at& r) {
    return out << "{ch " << r.channel << " band " << r.band << " col " << r.column << " w " << r.width << " note "
               << r.note << '}';
}

std::vector<rect_at> rects_of(const orvel_runner::drawn_notes& drawn) {
    std::vector<rect_at> all;
    for (int c = 0; c < orvel_runner::midi_channels; ++c)
        for (int b = 0; b < orvel_runner::velocity_bands; ++b)
            for (const orvel_runner::note_rect& r : drawn.rects[c][b])
                all.push_back({c, b, r.column, r.width, r.note});
    // The lists come grouped by band, so they are put in order of channel, note and column. The
    // expected rectangles have to be written in that order too: channel 0, note 61 comes before
    // channel 1, note 60.
    std::sort(all.begin(), all.end(), [](const rect_at& a, const rect_at& b) {
        return std::tie(a.channel, a.note, a.column) < std::tie(b.channel, b.note, b.column);
    });
    return all;
}

TEST(DrawNotes, MergesWhatOnePixelCannotTellApart) {
    // Four ticks to a column, 25 columns from tick 100: ticks 100 to 200.
    const orvel_runner::column_scale scale{100, 4, 25};
    // The rectangles are {channel, band, column, width, note}, and a tick falls in column (tick -
    // 100) / 4.
    struct notes_case {
        const char* what;
        std::vector<smf_event> events;
        std::vector<rect_at> rects;
    };
    // Wide notes give up their last column as a gap: ticks 100 to 112 cover three columns and are
    // drawn two wide. In the second case the first note ends in column 2, where the next starts;
    // together they reach into column 7, eight columns less the gap. A bar that runs to the right
    // edge keeps its full width: the overlapping strikes start at tick 120, column 5, and one of
    // them is never released, so the bar is 25 - 5 = 20 wide.
    const notes_case cases[] = {
        {"two notes in one column merge, the louder holds",
         {key(100, 0, 60, 20), key(101, 0, 60, 0), key(102, 0, 60, 120), key(103, 0, 60, 0)},
         {{0, 3, 0, 1, 60}}},
        {"a note that starts in the column the last one ends in extends it, up to a gap",
         {key(100, 0, 60, 100), key(110, 0, 60, 0), key(111, 0, 60, 100), key(130, 0, 60, 0)},
         {{0, 3, 0, 7, 60}}},
        {"narrow notes that touch merge: no gap could show between them",
         {key(100, 0, 60, 100), key(104, 0, 60, 0), key(104, 0, 60, 100), key(108, 0, 60, 0)},
         {{0, 3, 0, 2, 60}}},
        {"wide notes that touch stay apart, each with its gap",
         {key(100, 0, 60, 100), key(112, 0, 60, 0), key(112, 0, 60, 100), key(124, 0, 60, 0)},
         {{0, 3, 0, 2, 60}, {0, 3, 3, 2, 60}}},
        {"notes with an empty column between stay apart",
         {key(100, 0, 60, 100), key(104, 0, 60, 0), key(108, 0, 60, 100), key(112, 0, 60, 0)},
         {{0, 3, 0, 1, 60}, {0, 3, 2, 1, 60}}},
        {"other channels and other rows stay apart",
         {key(100, 0, 60, 100), key(100, 1, 60, 100), key(100, 0, 61, 100), key(101, 0, 60, 0), key(101, 1, 60, 0),
          key(101, 0, 61, 0)},
         {{0, 3, 0, 1, 60}, {0, 3, 0, 1, 61}, {1, 3, 0, 1, 60}}},
        {"overlapping strikes are one bar, an unmatched note-off ends nothing, a note still sounding lasts to the end",
         {key(120, 0, 60, 1), key(160, 0, 60, 127), key(164, 0, 60, 0), key(166, 0, 62, 0)},
         {{0, 3, 5, 20, 60}}},
        {"clipped to the columns: before, inside, after, across",
         {key(0, 0, 60, 100), key(50, 0, 60, 0), key(0, 0, 61, 100), key(108, 0, 61, 0), key(200, 0, 62, 100),
          key(220, 0, 62, 0), key(90, 0, 63, 100), key(300, 0, 63, 0)},
         {{0, 3, 0, 2, 61}, {0, 3, 0, 25, 63}}},
        {"a note without length is a column wide", {key(140, 0, 60, 64), key(140, 0, 60, 0)}, {{0, 1, 10, 1, 60}}},
    };
    for (const notes_case& c : cases) {
        // Each row's events are listed in time order; the track holds them all so.
        std::vector<smf_event> events = c.events;
        // The sort must be stable: at tick 104 the release of one note is listed before the strike
        // of the next, and at tick 140 a strike before its own release. Swapping either pair would
        // make different notes.
        std::stable_sort(events.begin(), events.end(),
                         [](const smf_event& a, const smf_event& b) { return a.tick < b.tick; });
        // The track's end, 200, is also the right edge of the columns: 100 + 25 * 4.
        const orvel_runner::drawn_notes drawn =
            orvel_runner::draw_notes(written_file(smf_file{0, 96, {smf_track{events, 200}}}).view(), scale);
        EXPECT_EQ(rects_of(drawn), c.rects) << c.what;
    }
}

// --- Time marks ------------------------------------------------------------------------------

std::vector<std::string> label_texts(const orvel_runner::time_marks& marks) {
    // The texts keep the order of the labels, which the tests rely on when they compare by
    // position.
    std::vector<std::string> texts;
    for (const orvel_runner::bar_label& l : marks.labels)
        texts.push_back(l.text);
    return texts;
}

TEST(MarkTime, EveryBarAndBeatWhenThereIsRoom) {
    // 1536 ticks are four bars of 384.
    const bar_grid grid(written_file(smf_file{0, 96, {smf_track{{}, 1536}}}).view());
    const orvel_runner::time_marks marks = orvel_runner::mark_time(grid, {1, 4}, 1200);
    // 1200 columns over four bars give 300 to a bar. The edges at 0 and 1200 get no line.
    EXPECT_EQ(marks.bar_lines, (std::vector<double>{300, 600, 900}));
    // Sixteen beats, less the four that fall on the start of a bar.
    EXPECT_EQ(marks.beat_lines.size(), 12u);
    // The first label carries the meter, and later ones only the number while the meter stays the
    // same.
    EXPECT_EQ(label_texts(marks), (std::vector<std::string>{"1 4/4", "2", "3", "4"}));
}

TEST(MarkTime, ManyBarsThinOutAndTimeSignaturesStillShow) {
    // Six hundred bars of 384 ticks come first, so the change falls exactly on the start of bar
    // 601.
    const bar_grid grid(
        written_file(smf_file{0, 96, {smf_track{{time_signature(std::uint64_t{384} * 600, {3, 2, 24, 8})}, 0}}})
            .view());
    // The thousand bars take 600 * 384 + 400 * 288 = 345,600 ticks, or 288 to a column: a 4/4 bar
    // is about 1.3 columns wide and a 3/4 bar just one. Beats are narrower still, and none are
    // drawn.
    const orvel_runner::time_marks marks = orvel_runner::mark_time(grid, {1, 1000}, 1200);
    EXPECT_TRUE(marks.beat_lines.empty());
    for (std::size_t n = 1; n < marks.bar_lines.size(); ++n)
        EXPECT_GE(marks.bar_lines[n] - marks.bar_lines[n - 1], 4.0);
    const std::vector<std::string> texts = label_texts(marks);
    // Stops here if there are too few labels, as the next checks index into the list.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "1 4/4");
    EXPECT_EQ(texts[1], "51");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "601 3/4"), texts.end());
    // A label takes its number of characters times label_character_width, and the next one must
    // start strictly after that.
    for (std::size_t n = 1; n < marks.labels.size(); ++n) {
        const orvel_runner::bar_label& before = marks.labels[n - 1];
        EXPECT_GT(marks.labels[n].x, before.x + before.text.size() * orvel_runner::label_character_width)
            << before.text << " crowds " << marks.labels[n].text;
    }
}

TEST(MarkTime, TheLastBarNumbersStillEnd) {
    const bar_grid grid(written_file(smf_file{0, 96, {smf_track{{}, 1536}}}).view());
    // No bar number is greater than this one, so a loop that counts up until it passes the last
    // bar would wrap to 0 and never finish. That mark_time returns at all is part of what is
    // tested.
    constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    for (const orvel_runner::bar_range range : {orvel_runner::bar_range{last, last}, {last - 3, last}}) {
        const orvel_runner::time_marks marks = orvel_runner::mark_time(grid, range, 1200);
        ASSERT_FALSE(marks.labels.empty());
        EXPECT_EQ(marks.labels.front().text, std::to_string(range.first) + " 4/4");
    }
}

// --- The drawing -----------------------------------------------------------------------------

std::string svg_of(const smf_file& input, const smf_file& output, const std::string& name = "in.mid",
                   const std::string& box = "zor.solokey", orvel_runner::piano_roll_options options = {},
                   std::vector<int> rendered_channels = {0}) {
    // Both files are named locals, since the views passed below read their bytes and these must
    // last through the whole call.
    const written_file in(input);
    const written_file out(output);
    return orvel_runner::piano_roll_svg({name, box, std::move(rendered_channels), in.view(), out.view()}, options);
}

TEST(PianoRoll, RefusesAnEmptyRangeOfBars) {
    const smf_file file{0, 96, {smf_track{{key(0, 0, 60, 100), key(96, 0, 60, 0)}, 96}}};
    // Bars count from 1, so a first bar of 0 and a last bar of 0 are both refused, as is a range
    // that ends before it starts. The file itself is an ordinary one, which leaves the range as
    // the reason to throw.
    const std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>> ranges[] = {
        {0, 2}, {std::nullopt, 0}, {3, 2}};
    for (const auto& [first, last] : ranges)
        EXPECT_THROW(svg_of(file, file, "in.mid", "zor.solokey", {first, last}), std::invalid_argument);
}

#if PIANO_ROLL_XML_PARSER

// The drawing as a parser reads it: nothing is found in a document that is not well formed.
class parsed_svg {
public:
    // Without a recovery flag libxml2 returns null for a document that is not well formed. The
    // other flags keep it off the network and silent; "roll.svg" only names the document and is
    // not opened.
    explicit parsed_svg(const std::string& svg)
        : tree_(xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "roll.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    // xmlFreeDoc accepts null, so a failed parse needs no special case.
    ~parsed_svg() { xmlFreeDoc(tree_); }
    // The object owns the tree, and a copy would free it a second time.
    parsed_svg(const parsed_svg&) = delete;
    parsed_svg& operator=(const parsed_svg&) = delete;

    // Tests assert this first: with no tree every search comes back empty, and a check that some
    // text is absent would pass for the wrong reason.
    bool well_formed() const { return tree_ != nullptr; }

    // The words of every text element, in document order.
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        walk(root(), [&](const xmlNode* node) {
            // Title elements count as well as text elements.
            if (named(node, "text") || named(node, "title")) {
                // The content has its entities decoded, so tests compare with plain characters
                // such as < and &. It is a copy that the caller must release with xmlFree.
                xmlChar* content = xmlNodeGetContent(node);
                found.emplace_back(reinterpret_cast<const char*>(content));
                xmlFree(content);
            }
        });
        return found;
    }

    // The whole text must match, so "3" is not found in "3 3/4".
    bool has_text(const std::string& text) const {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // The elements of that name under the element with that id.
    std::size_t count_in(const std::string& id, const char* name) const {
        std::size_t found = 0;
        walk(root(), [&](const xmlNode* node) {
            // The inner walk starts at the children, so the element with the id is not counted
            // itself, but those at any depth below it are.
            if (attribute(node, "id") == id)
                walk(node->children, [&](const xmlNode* inner) { found += named(inner, name); });
        });
        return found;
    }

    // The value of `attr` on every element of that name.
    std::vector<std::string> attributes(const char* name, const char* attr) const {
        // An element without the attribute adds an empty string instead of being left out, so two
        // lists taken for the same element name match index by index.
        std::vector<std::string> found;
        walk(root(), [&](const xmlNode* node) {
            if (named(node, name))
                found.push_back(attribute(node, attr));
        });
        return found;
    }

private:
    const xmlNode* root() const { return tree_ ? xmlDocGetRootElement(tree_) : nullptr; }

    // The type is checked first because libxml2 gives plain character data the node name "text" as
    // well, and it would pass for a text element.
    static bool named(const xmlNode* node, const char* name) {
        return node->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(node->name)) == name;
    }

    static std::string attribute(const xmlNode* node, const char* name) {
        // Only elements have attributes; character data and comments lack the field that
        // xmlGetProp reads.
        if (node->type != XML_ELEMENT_NODE)
            return "";
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        // A missing attribute gives null and becomes an empty string. The value is copied before
        // it is freed.
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }

    template <class Fn>
    static void walk(const xmlNode* node, Fn&& fn) {
        // Goes through the siblings in a loop and recurses only into children, so nodes come in
        // document order and the recursion is only as deep as the nesting. A null start, from an
        // empty element or a failed parse, visits nothing.
        for (; node; node = node->next) {
            fn(node);
            walk(node->children, fn);
        }
    }

    xmlDoc* tree_;
};

TEST(PianoRoll, NamesTheKeysTheBarsTheChannelsAndTheFile) {
    // Two bars of 4/4. On channel 1: 60 struck twice before its first release (one bar, as they
    // overlap), 64 never released, and a release of a note that never sounded; 48 on channel 2.
    const smf_file input{1,
                         96,
                         {smf_track{{key(0, 0, 60, 100), key(5, 0, 64, 90), key(8, 0, 60, 80), key(10, 0, 60, 0),
                                     key(20, 0, 60, 0), key(25, 0, 70, 0)},
                                    768},
                          smf_track{{key(0, 1, 48, 50), key(30, 1, 48, 0)}, 30}}};
    const smf_file output{1, 96, {smf_track{{key(0, 0, 60, 100), key(400, 0, 60, 0)}, 768}, smf_track{{}, 30}}};

    const parsed_svg svg(svg_of(input, output, "some/folder/chords.mid", "zor.solokey @priority 2", {}, {0, 1}));
    ASSERT_TRUE(svg.well_formed());
    EXPECT_TRUE(svg.has_text("chords.mid through zor.solokey @priority 2 on channels 1 and 2"))
        << ::testing::PrintToString(svg.texts());
    EXPECT_TRUE(svg.has_text("input"));
    EXPECT_TRUE(svg.has_text("output"));
    for (const char* key_name : {"C3", "C4"}) // the rows span whole octaves: 48 to 71
        EXPECT_TRUE(svg.has_text(key_name)) << key_name;
    // C5 is note 72, the first row above the two octaves.
    EXPECT_FALSE(svg.has_text("C5"));
    EXPECT_TRUE(svg.has_text("1 4/4"));
    EXPECT_TRUE(svg.has_text("2"));
    // The tracks end at tick 768, which is where bar 3 would start.
    EXPECT_FALSE(svg.has_text("3"));
    for (const char* entry :
         {"channel 1", "channel 2", "paler: softer (velocity)", "bars of 4/4: the file has no time signature"})
        EXPECT_TRUE(svg.has_text(entry)) << entry;
    EXPECT_FALSE(svg.has_text("channel 3"));
    // Only the last part of the input's path may appear in the drawing.
    for (const std::string& text : svg.texts())
        EXPECT_EQ(text.find("folder"), std::string::npos) << text;

    // One for note 60, one for 64 and one for 48; the lone release of 70 draws nothing.
    EXPECT_EQ(svg.count_in("input-notes", "rect"), 3u);
    EXPECT_EQ(svg.count_in("output-notes", "rect"), 1u);
    // The faint copy of the input, in the output panel.
    EXPECT_EQ(svg.attributes("use", "href"), (std::vector<std::string>{"#input-notes"}));
    EXPECT_EQ(svg.count_in("output", "use"), 1u);
}

// The title says which channels went through the box; the notes of a channel that passed through
// as it was are outlined in both panels, and the legend says what the outline means.
TEST(PianoRoll, ShowsTheChannelsRenderedAndOutlinesThosePassedThrough) {
    // Channel 10 is struck before channel 2, while the groups expected below are in channel order.
    const smf_file file{0,
                        96,
                        {smf_track{{key(0, 0, 60, 100), key(0, 9, 36, 100), key(0, 1, 48, 100), key(96, 0, 60, 0),
                                    key(96, 9, 36, 0), key(96, 1, 48, 0)},
                                   96}}};
    // The rendered channels count from 0, while the titles and group names count from 1.
    const struct {
        std::vector<int> rendered;
        const char* title;
        std::vector<std::string> passed_groups;
    } cases[] = {
        {{0, 1, 9}, "in.mid through zor.solokey on channels 1, 2 and 10", {}},
        {{0}, "in.mid through zor.solokey on channel 1", {"channel-2 passed", "channel-10 passed"}},
        {{}, "in.mid through zor.solokey on no channel", {"channel-1 passed", "channel-2 passed", "channel-10 passed"}},
    };
    for (const auto& c : cases) {
        const parsed_svg svg(svg_of(file, file, "in.mid", "zor.solokey", {}, c.rendered));
        ASSERT_TRUE(svg.well_formed());
        EXPECT_TRUE(svg.has_text(c.title)) << ::testing::PrintToString(svg.texts());
        // Each panel has its group of each channel's notes: filled, or outlined and unfilled.
        std::vector<std::string> passed;
        const std::vector<std::string> classes = svg.attributes("g", "class");
        const std::vector<std::string> fills = svg.attributes("g", "fill");
        for (std::size_t g = 0; g < classes.size(); ++g) {
            // Tests for a prefix: groups of other kinds are skipped.
            if (classes[g].rfind("channel-", 0) != 0)
                continue;
            const bool outlined = classes[g].find(" passed") != std::string::npos;
            EXPECT_EQ(fills[g] == "none", outlined) << classes[g];
            // The same group appears in both panels, so only its first appearance is kept.
            if (outlined && std::find(passed.begin(), passed.end(), classes[g]) == passed.end())
                passed.push_back(classes[g]);
        }
        EXPECT_EQ(passed, c.passed_groups) << c.title;
        for (const char* channel : {"1", "2", "10"}) {
            const bool rendered =
                std::find(c.rendered.begin(), c.rendered.end(), std::stoi(channel) - 1) != c.rendered.end();
            EXPECT_TRUE(svg.has_text(std::string("channel ") + channel +
                                     (rendered ? "" : ", outlined: passed through, not rendered")))
                << channel;
        }
    }
}

TEST(PianoRoll, OutsideTextIsEscapedAndKeptWellFormed) {
    const smf_file file{0, 96, {smf_track{{key(0, 0, 60, 100), key(96, 0, 60, 0)}, 96}}};
    // The control character \x01 is not allowed in XML 1.0, \xff is never valid UTF-8, and
    // \xed\xa0\x80 encodes a surrogate, which UTF-8 forbids.
    const std::string name = "<a&b> \"it's\"\x01\xff\xed\xa0\x80.mid";
    const parsed_svg svg(svg_of(file, file, "folder/" + name, "zor.solokey @x <y> & \xc3\xa9"));
    ASSERT_TRUE(svg.well_formed());
    // Five replacement characters (U+FFFD, the bytes EF BF BD) are expected, one for each bad
    // byte: 1 + 1 + 3. The valid two-byte character in the box's text comes through unchanged.
    EXPECT_TRUE(svg.has_text("<a&b> \"it's\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.mid through "
                             "zor.solokey @x <y> & \xc3\xa9 on channel 1"))
        << ::testing::PrintToString(svg.texts());
}

TEST(PianoRoll, DrawsTheBarsItIsAskedFor) {
    // One note a bar, a semitone higher each bar, for eight bars of 3/4.
    std::vector<smf_event> events{time_signature(0, {3, 2, 24, 8})};
    // A 3/4 bar is 288 ticks, and each note lasts 100 of them, so no note reaches into the next
    // bar.
    for (int bar = 0; bar < 8; ++bar) {
        events.push_back(key(static_cast<std::uint64_t>(bar) * 288, 0, 60 + bar, 100));
        events.push_back(key(static_cast<std::uint64_t>(bar) * 288 + 100, 0, 60 + bar, 0));
    }
    const smf_file file{0, 96, {smf_track{events, std::uint64_t{8} * 288}}};
    // Both ends of the range are included: bars 3 and 4 are drawn, with one note each.
    const parsed_svg svg(svg_of(file, file, "in.mid", "zor.solokey", {3, 4}));
    ASSERT_TRUE(svg.well_formed());
    EXPECT_TRUE(svg.has_text("in.mid through zor.solokey on channel 1, bars 3 to 4"));
    // The meter was set at bar 1, yet the first bar drawn still shows it.
    EXPECT_TRUE(svg.has_text("3 3/4"));
    EXPECT_TRUE(svg.has_text("4"));
    EXPECT_FALSE(svg.has_text("5"));
    EXPECT_TRUE(svg.has_text("bars and beats from the file's time signatures"));
    EXPECT_EQ(svg.count_in("input-notes", "rect"), 2u);

    // Bars past the end of the file are empty bars.
    const parsed_svg beyond(svg_of(file, file, "in.mid", "zor.solokey", {20, std::nullopt}));
    ASSERT_TRUE(beyond.well_formed());
    EXPECT_TRUE(beyond.has_text("20 3/4"));
    EXPECT_EQ(beyond.count_in("input-notes", "rect"), 0u);
    EXPECT_TRUE(beyond.has_text("no notes in these bars"));
}

TEST(PianoRoll, AFileOfManyNotesGivesADrawingOfItsResolution) {
    // 200,000 note events: short notes on two octaves of one channel, 24 to a bar, for 4,000 bars.
    std::vector<smf_event> events;
    std::uint64_t tick = 0;
    for (int n = 0; n < 100'000; ++n, tick += 16) {
        // 7 and 24 have no common factor, so every 24 notes in a row strike each of the notes 48
        // to 71 once.
        const int note = 48 + (n * 7) % 24;
        // The velocity runs from 1 to 127 and never reaches 0, which key would turn into a
        // release.
        events.push_back(key(tick, 0, note, 1 + n % 127));
        events.push_back(key(tick + 8, 0, note, 0));
    }
    const smf_file file{0, 96, {smf_track{events, tick}}};
    // Kept as a string because its size is checked as well as its elements.
    const std::string text = svg_of(file, file);
    const parsed_svg svg(text);
    ASSERT_TRUE(svg.well_formed());
    // At most a rectangle per two columns of each row: 24 rows of 1200 columns.
    EXPECT_LE(svg.count_in("input-notes", "rect"), 24u * 600u);
    EXPECT_LT(text.size(), 1'000'000u);
}

#else

// Where the parser is not built in, this stands in for the tests above, so the run reports a skip
// instead of leaving them out silently.
TEST(PianoRoll, IsReadBackByAnXmlParser) {
    GTEST_SKIP() << "no XML parser: the Windows builds have none";
}

#endif

} // namespace
