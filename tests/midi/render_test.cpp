// Rendering MIDI files through the real plug-in, loaded from the build's package as the runner
// loads it. The output is read back by midicsv, a reader that shares nothing with ours, and
// compared with what the plug-in sent.

#include "smf_bytes.h"

#include "chain/chain_boxes.h"
#include "command_line/command_line.h"
#include "midi/smf_reader.h"
#include "midi/smf_writer.h"
#include "piano_roll/piano_roll.h"
#include "render/render.h"

#include "orvel_host/host.h"
#include "render_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace smf_bytes;
using orvel_runner::midi::smf_file;

struct key {
    std::uint32_t tick;
    int note;
    int velocity; // 0 releases the key
};

// The keys as note events of the first channel, releases alternating between the two forms of
// a note-off, so both reach the box as velocity 0.
bytes key_events(const std::vector<key>& keys) {
    bytes events;
    std::uint32_t tick = 0;
    bool note_on_form = false;
    for (const key& k : keys) {
        // Small gaps only: one byte of delta time.
        events.push_back(static_cast<std::uint8_t>(k.tick - tick));
        tick = k.tick;
        if (k.velocity == 0)
            note_on_form = !note_on_form;
        const int status = k.velocity > 0 || note_on_form ? 0x90 : 0x80;
        const int velocity = k.velocity > 0 ? k.velocity : note_on_form ? 0 : 0x40;
        events.insert(events.end(), {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(k.note),
                                     static_cast<std::uint8_t>(velocity)});
    }
    return events;
}

// The track ends `end_delta` ticks after the last key.
smf_file one_channel_file(const std::vector<key>& keys, std::uint8_t end_delta = 0) {
    return orvel_runner::midi::read_smf(join({header(0, 1), track(key_events(keys), end_delta)}));
}

class Render : public RenderSession {
protected:
    static smf_file render(const smf_file& input, const std::string& box, const std::vector<int>& channels = {}) {
        return orvel_runner::render_channels(input, orvel_runner::read_box_text(box), channels).file;
    }

    fs::path write(const smf_file& file) const {
        fs::path path = folder / "out.mid";
        const bytes written = orvel_runner::midi::write_smf(file);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
        return path;
    }

    // The file as midicsv reads it, a line per record.
    static std::vector<std::string> midicsv(const fs::path& file) {
        std::vector<std::string> lines;
#if defined(_WIN32)
        (void)file;
        ADD_FAILURE() << "midicsv runs on the build machine only";
#else
        const std::string command = std::string(MIDICSV_PROGRAM) + " '" + file.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << command;
            return lines;
        }
        std::string line;
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
        EXPECT_EQ(::pclose(pipe), 0) << command << " failed (Debian's package midicsv has it)";
#endif
        return lines;
    }

    // The note records only.
    static std::vector<std::string> note_lines(const std::vector<std::string>& lines) {
        std::vector<std::string> notes;
        for (const std::string& line : lines)
            if (line.find("Note_on_c") != std::string::npos || line.find("Note_off_c") != std::string::npos)
                notes.push_back(line);
        return notes;
    }
};

// Why the tests that read their output with midicsv cannot run here; empty when they can.
#if defined(_WIN32)
constexpr const char* midicsv_missing = "midicsv runs on the build machine only";
#else
constexpr const char* midicsv_missing = MIDICSV_MISSING;
#endif
#define SKIP_WITHOUT_MIDICSV()                                                                                         \
    do {                                                                                                               \
        if (*midicsv_missing)                                                                                          \
            GTEST_SKIP() << midicsv_missing;                                                                           \
    } while (false)

// A chord struck one note at a time, then released from the top: 60, 67, 64 in, 67, 64, 60 out.
const std::vector<key> chord{{0, 60, 100}, {10, 67, 90}, {20, 64, 80}, {30, 67, 0}, {40, 64, 0}, {50, 60, 0}};

TEST_F(Render, EachLegatoModeAndPriorityGivesItsLine) {
    SKIP_WITHOUT_MIDICSV();
    struct line {
        const char* box;
        std::vector<key> keys;
        std::vector<std::string> notes;
    };
    // The same key struck again while held, as two overlapping parts may play it, and released
    // twice.
    const std::vector<key> unison{{0, 60, 100}, {10, 60, 80}, {20, 60, 0}, {30, 60, 0}};
    const line cases[] = {
        {"zor.solokey", // last note, no overlap: each new note stops the old one first
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 67, 90",
          "1, 20, Note_off_c, 0, 67, 0", "1, 20, Note_on_c, 0, 64, 80", "1, 40, Note_off_c, 0, 64, 64",
          "1, 40, Note_on_c, 0, 60, 100", "1, 50, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @priority 1", // low note: 60 holds throughout
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 50, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @priority 2", // high note: 67 until released, then 64, then 60
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 67, 90",
          "1, 30, Note_off_c, 0, 67, 0", "1, 30, Note_on_c, 0, 64, 80", "1, 40, Note_off_c, 0, 64, 64",
          "1, 40, Note_on_c, 0, 60, 100", "1, 50, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @legatomode 1", // overlap: the new note starts before the old one stops
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_on_c, 0, 67, 90", "1, 10, Note_off_c, 0, 60, 0",
          "1, 20, Note_on_c, 0, 64, 80", "1, 20, Note_off_c, 0, 67, 0", "1, 40, Note_on_c, 0, 60, 100",
          "1, 40, Note_off_c, 0, 64, 64", "1, 50, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @legatomode 2", // pitch changes keep the first velocity; each ends the note before
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_on_c, 0, 67, 100", "1, 10, Note_off_c, 0, 60, 0",
          "1, 20, Note_on_c, 0, 64, 100", "1, 20, Note_off_c, 0, 67, 0", "1, 40, Note_on_c, 0, 60, 100",
          "1, 40, Note_off_c, 0, 64, 64", "1, 50, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @legatomode 2 @priority 2",
         chord,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_on_c, 0, 67, 100", "1, 10, Note_off_c, 0, 60, 0",
          "1, 30, Note_on_c, 0, 64, 100", "1, 30, Note_off_c, 0, 67, 0", "1, 40, Note_on_c, 0, 60, 100",
          "1, 40, Note_off_c, 0, 64, 64", "1, 50, Note_off_c, 0, 60, 0"}},
        // A key struck again while down sounds again with its new velocity, in every mode, and
        // its first release ends it: the second release is of a key that is up.
        {"zor.solokey",
         unison,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 60, 80",
          "1, 20, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @legatomode 1",
         unison,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 60, 80",
          "1, 20, Note_off_c, 0, 60, 0"}},
        {"zor.solokey @legatomode 2",
         unison,
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 60, 80",
          "1, 20, Note_off_c, 0, 60, 0"}},
    };
    for (const line& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(note_lines(midicsv(write(render(one_channel_file(c.keys), c.box)))), c.notes);
    }
}

TEST_F(Render, EveryStrikeOfARepeatedNoteSounds) {
    SKIP_WITHOUT_MIDICSV();
    // A bass line at one velocity, each note released before the next: C C C D.
    const std::vector<key> bass{{0, 60, 100},  {10, 60, 0}, {20, 60, 100}, {30, 60, 0},
                                {40, 60, 100}, {50, 60, 0}, {60, 62, 100}, {70, 62, 0}};
    // Each note-off carries its key's release velocity: 0, then 64 in the note-off form, in turn.
    std::vector<std::string> notes;
    int releases = 0;
    for (const key& k : bass) {
        const int velocity = k.velocity > 0 ? k.velocity : releases++ % 2 == 0 ? 0 : 0x40;
        notes.push_back("1, " + std::to_string(k.tick) + (k.velocity > 0 ? ", Note_on_c, 0, " : ", Note_off_c, 0, ") +
                        std::to_string(k.note) + ", " + std::to_string(velocity));
    }
    for (int legato = 0; legato <= 2; ++legato)
        for (int priority = 0; priority <= 2; ++priority) {
            const std::string box =
                "zor.solokey @legatomode " + std::to_string(legato) + " @priority " + std::to_string(priority);
            SCOPED_TRACE(box);
            EXPECT_EQ(note_lines(midicsv(write(render(one_channel_file(bass), box)))), notes);
        }
}

// Channel messages of the first channel at their ticks (small gaps: one byte of delta time).
struct message {
    std::uint32_t tick;
    std::uint8_t status, data1, data2;
};

smf_file channel_file(const std::vector<message>& messages) {
    bytes events;
    std::uint32_t tick = 0;
    for (const message& m : messages) {
        events.insert(events.end(), {static_cast<std::uint8_t>(m.tick - tick), m.status, m.data1, m.data2});
        tick = m.tick;
    }
    return orvel_runner::midi::read_smf(join({header(0, 1), track(events, 10)}));
}

TEST_F(Render, KeysThePedalAndPanicLeaveNoNoteSounding) {
    SKIP_WITHOUT_MIDICSV();
    constexpr std::uint8_t on = 0x90, off = 0x80, cc = 0xB0;
    struct play {
        const char* what;
        const char* box;
        std::vector<message> in;
        std::vector<std::string> out; // the note and controller lines
    };
    const play cases[] = {
        {"a sequencer's stop (All Notes Off) forgets the held keys: 60 never comes back",
         "zor.solokey",
         {{0, on, 60, 100}, {10, on, 64, 90}, {20, cc, 123, 0}, {30, on, 67, 80}, {40, off, 67, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 64, 90",
          "1, 20, Note_off_c, 0, 64, 0", "1, 20, Control_c, 0, 123, 0", "1, 30, Note_on_c, 0, 67, 80",
          "1, 40, Note_off_c, 0, 67, 0"}},
        {"All Sound Off does the same",
         "zor.solokey",
         {{0, on, 60, 100}, {10, cc, 120, 0}, {20, off, 60, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Control_c, 0, 120, 0"}},
        {"a key struck twice and released once: the release ends it",
         "zor.solokey",
         {{0, on, 62, 100}, {10, on, 62, 90}, {20, off, 62, 0}},
         {"1, 0, Note_on_c, 0, 62, 100", "1, 10, Note_off_c, 0, 62, 0", "1, 10, Note_on_c, 0, 62, 90",
          "1, 20, Note_off_c, 0, 62, 0"}},
        {"a held key struck again under another: nothing sounds in between",
         "zor.solokey",
         {{0, on, 60, 100}, {10, on, 64, 90}, {20, on, 64, 50}, {30, off, 64, 0}, {40, off, 60, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 64, 90",
          "1, 20, Note_off_c, 0, 64, 0", "1, 20, Note_on_c, 0, 64, 50", "1, 30, Note_off_c, 0, 64, 0",
          "1, 30, Note_on_c, 0, 60, 100", "1, 40, Note_off_c, 0, 60, 0"}},
        {"the pedal keeps the last key's note until the next key, and does not pass on",
         "zor.solokey",
         {{0, on, 60, 100}, {5, cc, 64, 127}, {10, off, 60, 0}, {20, on, 64, 90}, {30, off, 64, 0}, {40, cc, 64, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 20, Note_off_c, 0, 60, 0", "1, 20, Note_on_c, 0, 64, 90",
          "1, 40, Note_off_c, 0, 64, 0"}},
        {"under the pedal the next key glides from the kept one in legato mode 1",
         "zor.solokey @legatomode 1",
         {{0, cc, 64, 100}, {0, on, 60, 100}, {10, off, 60, 0}, {20, on, 64, 90}, {30, off, 64, 0}, {40, cc, 64, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 20, Note_on_c, 0, 64, 90", "1, 20, Note_off_c, 0, 60, 0",
          "1, 40, Note_off_c, 0, 64, 0"}},
        {"a trill under the pedal hands back to the key that is held",
         "zor.solokey",
         {{0, cc, 64, 127}, {0, on, 60, 100}, {10, on, 62, 90}, {20, off, 62, 0}, {30, off, 60, 0}, {40, cc, 64, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 62, 90",
          "1, 20, Note_off_c, 0, 62, 0", "1, 20, Note_on_c, 0, 60, 100", "1, 40, Note_off_c, 0, 60, 0"}},
        {"with --pedal pass the pedal passes and holds nothing here",
         "pass",
         {{0, on, 60, 100}, {5, cc, 64, 127}, {10, off, 60, 0}, {20, cc, 64, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 5, Control_c, 0, 64, 127", "1, 10, Note_off_c, 0, 60, 0",
          "1, 20, Control_c, 0, 64, 0"}},
        {"a chord struck and released at one tick under low-note priority sounds its lowest note alone",
         "zor.solokey @priority 1",
         {{0, on, 67, 80}, {0, on, 64, 90}, {0, on, 60, 100}, {10, off, 60, 0}, {10, off, 64, 0}, {10, off, 67, 0}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0"}},
        {"and under high-note priority its highest",
         "zor.solokey @priority 2 @legatomode 1",
         {{0, on, 60, 100}, {0, on, 64, 90}, {0, on, 67, 80}, {10, off, 67, 0}, {10, off, 64, 0}, {10, off, 60, 0}},
         {"1, 0, Note_on_c, 0, 67, 80", "1, 10, Note_off_c, 0, 67, 0"}},
        {"a drum hit of no length still sounds",
         "zor.solokey",
         {{0, on, 36, 100}, {0, off, 36, 0}, {10, on, 38, 90}, {10, on, 38, 0}},
         {"1, 0, Note_on_c, 0, 36, 100", "1, 0, Note_off_c, 0, 36, 0", "1, 10, Note_on_c, 0, 38, 90",
          "1, 10, Note_off_c, 0, 38, 0"}},
        {"a key's release velocity ends its note; a release of a key that is up changes nothing",
         "zor.solokey",
         {{0, on, 60, 100}, {10, off, 61, 30}, {20, off, 60, 99}},
         {"1, 0, Note_on_c, 0, 60, 100", "1, 20, Note_off_c, 0, 60, 99"}},
    };
    for (const play& c : cases) {
        SCOPED_TRACE(c.what);
        const bool pass = std::string(c.box) == "pass";
        const orvel_runner::render_result rendered = orvel_runner::render_channels(
            channel_file(c.in), orvel_runner::read_box_text(pass ? "zor.solokey" : c.box), {},
            pass ? orvel_runner::pedal_mode::pass : orvel_runner::pedal_mode::sustain);
        std::vector<std::string> lines;
        for (const std::string& line : midicsv(write(rendered.file)))
            if (line.find("Note_o") != std::string::npos || line.find("Control_c") != std::string::npos)
                lines.push_back(line);
        EXPECT_EQ(lines, c.out);
    }
}

TEST_F(Render, ANoteNeverReleasedEndsWithItsTrack) {
    SKIP_WITHOUT_MIDICSV();
    const std::vector<key> held{{0, 60, 100}, {10, 64, 90}}; // the track ends at 40
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"zor.solokey",
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_off_c, 0, 60, 0", "1, 10, Note_on_c, 0, 64, 90",
          "1, 40, Note_off_c, 0, 64, 0"}},
        {"zor.solokey @legatomode 2",
         {"1, 0, Note_on_c, 0, 60, 100", "1, 10, Note_on_c, 0, 64, 100", "1, 10, Note_off_c, 0, 60, 0",
          "1, 40, Note_off_c, 0, 64, 0"}},
    };
    for (const auto& [box, notes] : cases) {
        SCOPED_TRACE(box);
        const std::vector<std::string> lines = midicsv(write(render(one_channel_file(held, 30), box)));
        EXPECT_EQ(note_lines(lines), notes);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "1, 40, End_track"), lines.end());
    }
}

TEST_F(Render, AGapLongerThanADeltaTimeIsBridged) {
    SKIP_WITHOUT_MIDICSV();
    // Channel 1 starts in the first track; its next note, in the second track, comes more than
    // a delta time later, and moves to the first.
    const bytes file = join({
        header(1, 2),
        track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x00}),
        track({0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 0x07, 0x64, 0x14, 0x90, 0x40, 0x50, 0x0A, 0x80, 0x40, 0x00}),
    });
    const std::vector<std::string> expected{
        "0, 0, Header, 1, 2, 96",
        "1, 0, Start_track",
        "1, 0, Note_on_c, 0, 60, 100",
        "1, 10, Note_off_c, 0, 60, 0",
        "1, 268435465, Text_t, \"\"",
        "1, 268435475, Note_on_c, 0, 64, 80",
        "1, 268435485, Note_off_c, 0, 64, 0",
        "1, 268435485, End_track",
        "2, 0, Start_track",
        "2, 268435455, Control_c, 0, 7, 100",
        "2, 268435485, End_track",
        "0, 0, End_of_file",
    };
    EXPECT_EQ(midicsv(write(render(orvel_runner::midi::read_smf(file), "zor.solokey"))), expected);
}

// A note as the tests compare them: its tick, number and velocity (0 for a note-off).
using note_event = std::tuple<std::uint64_t, int, int>;

// The note events of midicsv's lines.
std::vector<note_event> note_events(const std::vector<std::string>& lines) {
    std::vector<note_event> events;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string track, tick, type, channel, note, velocity;
        std::getline(fields, track, ',');
        std::getline(fields, tick, ',');
        std::getline(fields, type, ',');
        std::getline(fields, channel, ',');
        std::getline(fields, note, ',');
        std::getline(fields, velocity, ',');
        events.emplace_back(std::stoull(tick), std::stoi(note), type == " Note_off_c" ? 0 : std::stoi(velocity));
    }
    return events;
}

// Plays the keys straight into a box of its own: each note number the box sends, with the
// velocity it sent last, at the tick of the key that made it.
std::vector<note_event> box_sends(const std::string& box_text, const std::vector<key>& keys) {
    orvel_host::t_object* box = orvel_host::new_box("zor.solokey", orvel_host::parse_atoms(box_text));
    std::vector<note_event> sent;
    int velocity = 0;
    for (const key& k : keys) {
        orvel_host::outlet_recorder recorder;
        orvel_host::send_int(box, 1, k.velocity);
        orvel_host::send_int(box, 0, k.note);
        for (const orvel_host::sent_value& v : recorder.values()) {
            if (v.outlet == 1)
                velocity = static_cast<int>(v.value);
            else
                sent.emplace_back(k.tick, static_cast<int>(v.value), velocity);
        }
    }
    orvel_host::free_box(box);
    return sent;
}

std::vector<note_event> note_ons(const std::vector<note_event>& events) {
    std::vector<note_event> ons;
    for (const note_event& e : events)
        if (std::get<2>(e) > 0)
            ons.push_back(e);
    return ons;
}

// Whether, once all events of a tick are done, at most one note sounds, and none at the end.
::testing::AssertionResult is_one_line(const std::vector<note_event>& events) {
    std::vector<int> sounding;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto [tick, note, velocity] = events[i];
        if (velocity > 0)
            sounding.push_back(note);
        else
            sounding.erase(std::remove(sounding.begin(), sounding.end(), note), sounding.end());
        const bool tick_done = i + 1 == events.size() || std::get<0>(events[i + 1]) != tick;
        if (tick_done && sounding.size() > 1)
            return ::testing::AssertionFailure() << sounding.size() << " notes sound after tick " << tick;
    }
    if (!sounding.empty())
        return ::testing::AssertionFailure() << sounding.size() << " notes sound at the end";
    return ::testing::AssertionSuccess();
}

TEST_F(Render, TheOutputIsWhatTheBoxSent) {
    SKIP_WITHOUT_MIDICSV();
    // A keyboard take: overlapping notes, a chord rolled and released from the middle. (What
    // keys moving at one tick make the box start for no time is left out: below.)
    const std::vector<key> take{
        {0, 60, 100},  {5, 64, 90},   {8, 67, 80},   {20, 64, 0},  {22, 72, 110}, {30, 60, 0},
        {31, 67, 0},   {40, 65, 70},  {41, 72, 0},   {50, 62, 60}, {55, 65, 0},   {70, 62, 0},
        {80, 48, 100}, {81, 52, 101}, {82, 55, 102}, {90, 52, 0},  {91, 48, 0},   {92, 55, 0},
    };
    for (int legato = 0; legato <= 2; ++legato)
        for (int priority = 0; priority <= 2; ++priority) {
            const std::string box =
                "zor.solokey @legatomode " + std::to_string(legato) + " @priority " + std::to_string(priority);
            SCOPED_TRACE(box);
            const std::vector<note_event> sent = box_sends(box, take);
            const std::vector<note_event> rendered =
                note_events(note_lines(midicsv(write(render(one_channel_file(take), box)))));
            // Legato mode 2 sends no note-offs for its pitch changes; the render adds them.
            if (legato == 2)
                EXPECT_EQ(note_ons(rendered), note_ons(sent));
            else
                EXPECT_EQ(rendered, sent);
            EXPECT_TRUE(is_one_line(rendered));
        }
}

TEST_F(Render, TheLaterBoxesOfAChainShapeTheVelocities) {
    SKIP_WITHOUT_MIDICSV();
    const auto rendered = [&](const std::string& box) {
        return note_lines(midicsv(write(render(one_channel_file(chord), box))));
    };
    // The line of the first box alone, each note-on's velocity as the chain shapes it.
    const auto shaped = [](std::vector<std::string> lines, const std::map<std::string, std::string>& velocities) {
        for (std::string& line : lines) {
            const std::size_t at = line.rfind(", ") + 2;
            if (const auto found = velocities.find(line.substr(at)); found != velocities.end())
                line.replace(at, std::string::npos, found->second);
        }
        return lines;
    };
    const std::vector<std::string> line = rendered("zor.solokey @priority 2");
    EXPECT_EQ(rendered("zor.solokey @priority 2 | zor.velocurve @curve 0.5"),
              shaped(line, {{"100", "113"}, {"90", "107"}, {"80", "101"}}));
    EXPECT_EQ(rendered("zor.solokey @priority 2|zor.velocurve @curve 1|zor.velocurve @mode 1 @fixed 5"),
              shaped(line, {{"100", "5"}, {"90", "5"}, {"80", "5"}}));
    EXPECT_EQ(rendered("zor.solokey @priority 2 | zor.velocurve"), line);
}

// The note events of a rendered file's first track: tick, status, note number, velocity.
using note_record = std::tuple<std::uint64_t, int, int, int>;

std::vector<note_record> notes_of(const smf_file& file) {
    std::vector<note_record> notes;
    for (const orvel_runner::midi::smf_event& e : file.tracks.at(0).events)
        if ((e.status & 0xE0) == 0x80)
            notes.emplace_back(e.tick, e.status, e.data[0], e.data[1]);
    return notes;
}

// A chain's later box of one inlet and one outlet gets velocities unless its text says note
// numbers. The transposer, a velocity box, lifts each note-on's velocity and leaves the
// note-offs alone (none becomes a soft note-on); written note:, it moves each note-on and its
// note-off alike, release velocities kept, and a drum hit of no length still sounds. A second
// note box gets the line as the first sends it, and plays it again.
TEST_F(Render, AChainsLaterBoxesGetVelocitiesOrNoteNumbersAsTheirShapeAndTextSay) {
    std::vector<key> keys = chord;
    keys.insert(keys.end(), {{60, 72, 110}, {60, 72, 0}, {70, 65, 70}, {71, 62, 60}, {80, 65, 0}, {90, 62, 0}});
    const smf_file file = one_channel_file(keys);
    const auto moved = [](std::vector<note_record> notes, int semitones, int lifted) {
        for (auto& [tick, status, note, velocity] : notes) {
            const bool note_on = (status & 0xF0) == 0x90 && velocity > 0;
            note += semitones;
            velocity += note_on ? lifted : 0;
        }
        return notes;
    };
    for (int legato = 0; legato <= 2; ++legato)
        for (int priority = 0; priority <= 2; ++priority) {
            const std::string box =
                "zor.solokey @legatomode " + std::to_string(legato) + " @priority " + std::to_string(priority);
            SCOPED_TRACE(box);
            const std::vector<note_record> line = notes_of(render(file, box));
            ASSERT_NE(std::count(line.begin(), line.end(), note_record{60, 0x90, 72, 110}), 0) << "the drum hit";
            EXPECT_EQ(notes_of(render(file, box + " | zor.transpose @semitones 12")), moved(line, 0, 12));
            EXPECT_EQ(notes_of(render(file, box + " | note:zor.transpose @semitones 12")), moved(line, 12, 0));
            EXPECT_EQ(notes_of(render(file, box + " | note:zor.transpose @semitones 5 | zor.transpose @semitones 3")),
                      moved(line, 5, 3));
            if (legato != 2) { // a pitch change reaches the second box as a note-on and a note-off
                EXPECT_EQ(notes_of(render(file, box + " | zor.solokey @legatomode " + std::to_string(legato))), line);
            }
        }
}

// A box that cannot be made as written, with the reason the host gives or its shape, and which
// box of a chain it is.
TEST_F(Render, ABoxThatCannotBeMadeAsWrittenIsABoxErrorNamingIt) {
    orvel_host::add_search_folder(HOST_TEST_PLUGIN_DIR); // host.goodplugin: one inlet, no outlet
    struct refused {
        const char* box;
        std::string error_start;
        std::string reason;
    };
    const refused cases[] = {
        {"zor.nothing", "--box \"zor.nothing\": zor.nothing: ", "no such object"},
        {"zor.solokey | zor.nothing @curve 1",
         "--box \"zor.solokey | zor.nothing @curve 1\": box 2, \"zor.nothing @curve 1\": zor.nothing: ",
         "no such object"},
        {"zor.solokey @nothing 1",
         "--box \"zor.solokey @nothing 1\": ", "zor.solokey: doesn't have attribute \"nothing\""},
        {"zor.solokey|zor.velocurve|zor.velocurve @nothing 1",
         "--box \"zor.solokey|zor.velocurve|zor.velocurve @nothing 1\": box 3, \"zor.velocurve @nothing 1\": ",
         "zor.velocurve: doesn't have attribute \"nothing\""},
        {"zor.velocurve", "--box \"zor.velocurve\": ",
         "zor.velocurve has 1 inlet and 1 outlet: the first box plays the notes, which takes two inlets and two "
         "outlets (note number and velocity), as zor.solokey has"},
        {"zor.solokey | note:zor.solokey", "--box \"zor.solokey | note:zor.solokey\": box 2, \"note:zor.solokey\": ",
         "zor.solokey has 2 inlets and 2 outlets: note: marks a box of one inlet and one outlet, which then gets "
         "note numbers"},
        {"zor.solokey | host.goodplugin", "--box \"zor.solokey | host.goodplugin\": box 2, \"host.goodplugin\": ",
         "host.goodplugin has 1 inlet and 0 outlets: a later box of a chain has one inlet and one outlet (it gets "
         "velocities, or note numbers when written note:CLASS) or two of each (it gets the notes as the box before "
         "it sends them)"},
    };
    for (const refused& c : cases) {
        SCOPED_TRACE(c.box);
        const std::size_t boxes_before = orvel_host::boxes().size();
        try {
            render(one_channel_file(chord), c.box);
            ADD_FAILURE() << "rendered";
        } catch (const orvel_runner::box_error& e) {
            const std::string error = e.what();
            EXPECT_EQ(error.substr(0, c.error_start.size()), c.error_start) << error;
            EXPECT_NE(error.find(c.reason, c.error_start.size()), std::string::npos) << error;
        }
        EXPECT_EQ(orvel_host::boxes().size(), boxes_before) << "the boxes made before are freed";
        orvel_host::clear_console();
    }
}

TEST_F(Render, ABoxTextThatNamesNoChainOfBoxesIsRefusedAsItIsRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"60", "--box \"60\" does not start with a class name"},
        {"zor.solokey | ", "--box \"zor.solokey | \" has a box that does not start with a class name"},
        {"zor.solokey | note: @semitones 1", "--box \"zor.solokey | note: @semitones 1\" has a box that is only its "
                                             "marker: write the class name right after it, as in note:zor.transpose"},
        {"note:zor.solokey", "--box \"note:zor.solokey\": the first box plays the notes; note: marks a later box, "
                             "which then gets note numbers"},
        {"zor.solokey|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|"
         "zor.velocurve|zor.velocurve",
         "--box \"zor.solokey|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|"
         "zor.velocurve|zor.velocurve\": a chain holds at most 8 boxes, the room each channel keeps for them; this "
         "one has 9"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            orvel_runner::read_box_text(text);
            ADD_FAILURE() << "read";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string{e.what()}, reason);
        }
    }
    EXPECT_EQ(orvel_runner::read_box_text("zor.solokey|zor.velocurve|zor.velocurve|zor.velocurve|zor.velocurve|"
                                          "zor.velocurve|zor.velocurve|zor.velocurve")
                  .boxes.size(),
              8u);
}

TEST_F(Render, OtherEventsAndChannelsPassThroughInTheirTracks) {
    SKIP_WITHOUT_MIDICSV();
    const bytes file = join({
        header(1, 3),
        track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04,
               0x04, 0x02, 0x18, 0x08, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80}),
        track(join({{0x00, 0xFF, 0x03, 0x04, 'k', 'e', 'y', 's', 0x00, 0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64},
                    {0x00, 0x90, 0x3C, 0x64, 0x00, 0x91, 0x28, 0x46, 0x30, 0x90, 0x40, 0x5A},
                    {0x30, 0x90, 0x3C, 0x00, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x30, 0x80, 0x40, 0x00},
                    {0x30, 0x81, 0x28, 0x40}}),
              0x08), // ends at 200
        // Channel 1 goes on in the third track, past the end of the second.
        track({0x81, 0x70, 0x90, 0x43, 0x50, 0x30, 0x80, 0x43, 0x40}, 0x0C),
    });
    const std::vector<std::string> channel_1_rendered{
        "0, 0, Header, 1, 3, 96",
        "1, 0, Start_track",
        "1, 0, Tempo, 500000",
        "1, 0, Time_signature, 4, 2, 24, 8",
        "1, 96, Tempo, 400000",
        "1, 96, End_track",
        "2, 0, Start_track",
        "2, 0, Title_t, \"keys\"",
        "2, 0, Program_c, 0, 5",
        "2, 0, Control_c, 0, 7, 100",
        "2, 0, Note_on_c, 0, 60, 100",
        "2, 0, Note_on_c, 1, 40, 70",
        "2, 48, Note_off_c, 0, 60, 0",
        "2, 48, Note_on_c, 0, 64, 90",
        "2, 96, System_exclusive, 3, 126, 127, 247",
        "2, 144, Note_off_c, 0, 64, 0",
        "2, 192, Note_off_c, 1, 40, 64",
        "2, 240, Note_on_c, 0, 67, 80",
        "2, 288, Note_off_c, 0, 67, 64",
        "2, 288, End_track",
        "3, 0, Start_track",
        "3, 300, End_track",
        "0, 0, End_of_file",
    };
    // Rendered too, channel 2 keeps its release velocity: the release ends the note it sounds.
    const smf_file input = orvel_runner::midi::read_smf(file);
    EXPECT_EQ(midicsv(write(render(input, "zor.solokey", {0}))), channel_1_rendered);
    EXPECT_EQ(midicsv(write(render(input, "zor.solokey"))), channel_1_rendered);
}

// The whole command, with its files.
// An input as a pipe or a device gives it: its bytes, perhaps followed by zeros without end, and no
// size unless one is claimed. It counts the bytes it gave.
class stream_input : public std::streambuf {
public:
    stream_input(const bytes& start, bool endless, std::optional<std::size_t> claimed_size = std::nullopt)
        : start_(start), endless_(endless), claimed_size_(claimed_size) {}
    std::size_t given() const { return given_; }

protected:
    int_type underflow() override {
        const std::size_t left = given_ < start_.size() ? start_.size() - given_ : 0;
        const std::size_t size = left > 0 ? std::min(left, chunk_.size()) : endless_ ? chunk_.size() : 0;
        if (size == 0)
            return traits_type::eof();
        std::fill(chunk_.begin(), chunk_.end(), '\0');
        std::copy_n(start_.begin() + static_cast<std::ptrdiff_t>(given_), std::min(left, size), chunk_.begin());
        given_ += size;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + size);
        return traits_type::to_int_type(chunk_[0]);
    }
    // Only where it is already, and its claimed end.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (!claimed_size_ || off != 0 || dir == std::ios_base::beg)
            return pos_type(off_type(-1));
        return dir == std::ios_base::end ? pos_type(off_type(*claimed_size_)) : position();
    }
    pos_type seekpos(pos_type at, std::ios_base::openmode) override {
        return claimed_size_ && at == position() ? at : pos_type(off_type(-1));
    }

private:
    pos_type position() const { return pos_type(off_type(given_ - static_cast<std::size_t>(egptr() - gptr()))); }

    bytes start_;
    bool endless_;
    std::optional<std::size_t> claimed_size_;
    std::array<char, 4096> chunk_{};
    std::size_t given_ = 0;
};

class RenderCommand : public Render {
protected:
    bool run(const bytes& input, const std::string& box, std::string& diagnostics) const {
        std::istringstream in(std::string(input.begin(), input.end()));
        return run(in, box, diagnostics);
    }

    bool run(std::istream& in, const std::string& box, std::string& diagnostics) const {
        orvel_runner::render_options options;
        options.input_name = "in.mid";
        options.input = &in;
        options.output = (folder / "out.mid").string();
        options.box = orvel_runner::read_box_text(box);
        options.svg = (folder / "out.svg").string();
        std::ostringstream errors;
        const bool done = orvel_runner::render_file(options, errors);
        diagnostics = errors.str();
        return done;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RenderCommand, WritesTheFileAndItsPianoRoll) {
    const bytes input = join({header(0, 1), track(key_events(chord))});
    std::string diagnostics;
    ASSERT_TRUE(run(input, "zor.solokey @priority 1", diagnostics)) << diagnostics;
    EXPECT_EQ(diagnostics, "");
    EXPECT_EQ(files(), (std::vector<std::string>{"out.mid", "out.svg"}));
    std::ifstream written(folder / "out.mid", std::ios::binary);
    const bytes output{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    EXPECT_EQ(orvel_runner::midi::read_smf(output),
              render(orvel_runner::midi::read_smf(input), "zor.solokey @priority 1"));
}

TEST_F(RenderCommand, AnInputOfUnknownSizeRendersAsAFileDoes) {
    // Long enough to be read in several steps.
    std::vector<key> keys;
    for (std::uint32_t i = 0; i < 6000; ++i)
        for (const key& k : chord)
            keys.push_back({60 * i + k.tick, k.note, k.velocity});
    const bytes input = join({header(0, 1), track(key_events(keys))});
    const auto output = [&] { // closed again, so that the next run can replace it
        std::ifstream written(folder / "out.mid", std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    };
    std::string diagnostics;
    ASSERT_TRUE(run(input, "zor.solokey", diagnostics)) << diagnostics;
    const bytes from_file = output();
    stream_input pipe(input, false);
    std::istream in(&pipe);
    ASSERT_TRUE(run(in, "zor.solokey", diagnostics)) << diagnostics;
    EXPECT_EQ(output(), from_file);
}

// Refused from its first bytes or its size, before the rest is read: a device that never ends,
// a file of text, a file larger than a render reads.
TEST_F(RenderCommand, AnInputThatIsNoMidiFileOrTooLargeIsRefusedAtOnce) {
    struct refused {
        const char* what;
        stream_input input;
        std::string diagnostics;
    };
    const std::string not_midi =
        "orvel-host: in.mid: offset 0: not a MIDI file: it does not start with an MThd chunk\n";
    refused cases[] = {
        {"zeros without end", stream_input({}, true), not_midi},
        {"text", stream_input({'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'}, true), not_midi},
        {"more than 1 GiB", stream_input(header(0, 1), true, (std::size_t{1} << 30) + 1),
         "orvel-host: in.mid: the file is larger than 1 GiB, the most a render reads\n"},
    };
    for (refused& c : cases) {
        SCOPED_TRACE(c.what);
        std::istream in(&c.input);
        std::string diagnostics;
        EXPECT_FALSE(run(in, "zor.solokey", diagnostics));
        EXPECT_EQ(diagnostics, c.diagnostics);
        EXPECT_LE(c.input.given(), 4096u);
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(RenderCommand, AChannelThatFellSilentIsAWarning) {
    const bytes input = join({header(0, 1), track(key_events(chord))});
    std::string diagnostics;
    EXPECT_TRUE(run(input, "zor.solokey @legatomode 9", diagnostics));
    EXPECT_EQ(diagnostics, "orvel-host: warning: channel 1 is silent: box \"zor.solokey @legatomode 9\" started no "
                           "note for its note-ons\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"out.mid", "out.svg"}));
}

// A --channel that names a channel without notes renders nothing there, says so, and the file
// is written all the same; each such channel is named once.
TEST_F(RenderCommand, AChannelAskedForWithoutNotesIsAWarning) {
    const bytes input = join({header(0, 1), track(key_events(chord))});
    std::istringstream in(std::string(input.begin(), input.end()));
    orvel_runner::render_options options;
    options.input_name = "in.mid";
    options.input = &in;
    options.output = (folder / "out.mid").string();
    options.box = orvel_runner::read_box_text("zor.solokey");
    options.channels = {9, 0, 2, 9};
    std::ostringstream diagnostics;
    EXPECT_TRUE(orvel_runner::render_file(options, diagnostics));
    EXPECT_EQ(diagnostics.str(), "orvel-host: warning: --channel 3: in.mid has no notes on channel 3\n"
                                 "orvel-host: warning: --channel 10: in.mid has no notes on channel 10\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"out.mid"}));
}

// A malformed input fails the render; a box that cannot be made as written fails the command
// (below) before anything plays.
TEST_F(RenderCommand, AFailureLeavesTheFilesAsTheyWere) {
    struct failure {
        const char* name;
        bytes input;
        std::string box;
        std::optional<std::string> diagnostics; // none: the box cannot be made
    };
    const bytes good_input = join({header(0, 1), track(key_events(chord))});
    const failure cases[] = {
        {"malformed input", join({header(0, 1), chunk("MTrk", {0x00, 0x90, 0x3C})}), "zor.solokey",
         "orvel-host: in.mid: offset 23: channel message runs past the end of the track chunk\n"},
        {"a class that is not there", good_input, "zor.nothing", std::nullopt},
        {"an attribute the class lacks", good_input, "zor.solokey @nothing 1", std::nullopt},
        {"a box of another shape", good_input, "zor.solokey | note:zor.solokey", std::nullopt},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder / "out.mid") << "what was there";
        std::string diagnostics;
        if (c.diagnostics) {
            EXPECT_FALSE(run(c.input, c.box, diagnostics));
            EXPECT_EQ(diagnostics, c.diagnostics);
        } else {
            EXPECT_THROW(run(c.input, c.box, diagnostics), orvel_runner::box_error);
        }
        EXPECT_EQ(files(), std::vector<std::string>{"out.mid"});
        std::ifstream kept(folder / "out.mid");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
                  "what was there");
        orvel_host::clear_console();
    }
}

// A box that cannot be made as written is a usage error of the command, exit status 2 with the
// usage line after the reason, found before anything plays: for a file without notes too.
TEST_F(RenderCommand, ABoxThatCannotBeMadeAsWrittenIsAUsageError) {
    const fs::path notes = folder / "notes.mid";
    const fs::path no_notes = folder / "no-notes.mid";
    for (const auto& [file, contents] : {std::pair{notes, join({header(0, 1), track(key_events(chord))})},
                                         std::pair{no_notes, join({header(0, 1), track({})})}})
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    const std::pair<fs::path, std::string> cases[] = {
        {notes, "zor.solokey @nothing 1"},
        {notes, "zor.solokey | zor.transpose | zor.velocurve @nothing 1"},
        {notes, "zor.transpose"},
        {no_notes, "zor.nothing"},
    };
    for (const auto& [file, box] : cases) {
        SCOPED_TRACE(box);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int status = orvel_runner::run_command_line(
            {"render", file.string(), "-o", (folder / "out.mid").string(), "--box", box}, in, out, err);
        orvel_host::start(); // the command stops the host; the suite goes on with it
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err.str().rfind("orvel-host: --box \"" + box + "\": ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find("\nusage: orvel-host render "), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(fs::exists(folder / "out.mid"));
    }
}

TEST_F(RenderCommand, AnOutputThatCannotBeWrittenIsAnError) {
    fs::create_directory(folder / "out.mid"); // a folder where the file should go
    std::string diagnostics;
    EXPECT_FALSE(run(join({header(0, 1), track(key_events(chord))}), "zor.solokey", diagnostics));
    EXPECT_EQ(diagnostics, "orvel-host: " + (folder / "out.mid").string() + ": cannot write it: Is a directory\n");
    EXPECT_EQ(files(), std::vector<std::string>{"out.mid"});
    EXPECT_TRUE(fs::is_empty(folder / "out.mid"));
}

} // namespace
