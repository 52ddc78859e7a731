// zor.solokey as an LV2 host runs it: found by its URI in the installed bundle through Debian's
// lilv, instantiated at 48 kHz, run on atom sequences. What it plays must be what
// `orvel-host render` writes for the same events, one tick a frame: the same messages, in the
// same order, at the same moments. Then what only a live plug-in meets: activation, an output
// buffer too small for what a run has to say, and input no well-behaved host would write.

#include "lilv_host.h"
#include "midi_messages.h"
#include "render_reference.h"

#include "midi/smf_reader.h"

#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zor::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* plugin_uri = "urn:quillonworks:zor.solokey";

std::unique_ptr<lilv_host> activated_instance() {
    auto host = std::make_unique<lilv_host>(LV2_TEST_PATH, plugin_uri);
    host->activate();
    return host;
}

void apply(lilv_host& host, const play_settings& settings) {
    host.set_control("legatomode", static_cast<float>(settings.legatomode));
    host.set_control("priority", static_cast<float>(settings.priority));
    host.set_control("channel", static_cast<float>(settings.channel));
}

// The events of the frames [from, to) through the plug-in, in runs of `block` frames (the last
// one shorter); what it wrote, its frames counted from the start of the play as the events' are.
std::vector<midi_at> play_span(lilv_host& host, const std::vector<midi_at>& events, std::int64_t from, std::int64_t to,
                               std::uint32_t block) {
    std::vector<midi_at> played;
    for (std::int64_t start = from; start < to; start += block) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(block, to - start));
        std::vector<midi_at> in;
        for (const midi_at& e : events)
            if (e.frame >= start && e.frame < start + frames)
                in.push_back({e.frame - start, e.bytes});
        for (midi_at& e : host.play(frames, in))
            played.push_back({e.frame + start, std::move(e.bytes)});
    }
    return played;
}

// A deactivation and an activation, then one empty run, which starts at frame `at` of the play.
std::vector<midi_at> reactivated(lilv_host& host, std::int64_t at) {
    host.deactivate();
    host.activate();
    std::vector<midi_at> played = host.play(16, {});
    for (midi_at& e : played)
        e.frame += at;
    return played;
}

// The notes that still sound after `events`: a note-on starts one, a note-off (or a note-on of
// velocity 0) ends it. A channel and note each, as channel * 128 + note.
std::set<int> sounding_after(const std::vector<midi_at>& events) {
    std::set<int> sounding;
    for (const midi_at& e : events) {
        if (e.bytes.size() != 3 || (e.bytes[0] & 0xE0) != 0x80)
            continue;
        const int key = (e.bytes[0] & 0x0F) * 128 + e.bytes[1];
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0)
            sounding.insert(key);
        else
            sounding.erase(key);
    }
    return sounding;
}

class LilvHost : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zor-lv2-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(LilvHost, FindsTheInstalledMidiPlugin) {
    const auto host = activated_instance();
    const LilvPluginClass* plugin_class = lilv_plugin_get_class(host->plugin());
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(plugin_class)), "http://lv2plug.in/ns/lv2core#MIDIPlugin");
    EXPECT_TRUE(lilv_plugin_verify(host->plugin()));
    const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(host->plugin()));
    EXPECT_NE(bundle.find(LV2_INSTALLED_BUNDLE_URI), std::string::npos)
        << bundle << " is not the installed bundle " << LV2_INSTALLED_BUNDLE_URI;
}

// A stretch of a play with the controls at one setting: it ends at frame `end`, where the next
// starts. The render of a stretch ends every note that still sounds, so in a play of several
// stretches every key is up where one ends, but at the last.
struct stretch {
    play_settings settings;
    std::int64_t end;
};

struct play_case {
    std::string name;
    std::vector<stretch> stretches;
    std::vector<midi_at> events;
    std::uint32_t block; // the frames of a run
};

// Keyboard phrases on channel 1, each played under every legato mode and priority.
std::vector<play_case> phrases_in_every_mode() {
    struct phrase {
        const char* name;
        std::vector<midi_at> events;
        std::int64_t end;
        std::uint32_t block;
    };
    std::vector<phrase> phrases{
        {"a repeated note, struck again while it is down, and over a held key",
         {on(0, 1, 60, 100), off(10, 1, 60, 64), on(20, 1, 60, 100), off(30, 1, 60, -1), on(40, 1, 60, 100),
          on(50, 1, 60, 70), off(60, 1, 60), on(64, 1, 62, 90), on(66, 1, 60, 90), off(68, 1, 60), on(70, 1, 60, 90),
          off(72, 1, 60), off(74, 1, 62)},
         80,
         16},
        {"a chord struck note by note and released out of order, a run a frame",
         {on(0, 1, 60, 100), on(4, 1, 64, 90), on(8, 1, 67, 80), off(20, 1, 64, 40), off(24, 1, 67), on(30, 1, 62, 70),
          off(40, 1, 60, -1), off(44, 1, 62)},
         50,
         1},
        {"chords struck and released at one frame",
         {on(0, 1, 60, 100), on(0, 1, 64, 90), on(0, 1, 67, 80), off(20, 1, 60), off(20, 1, 64), off(20, 1, 67),
          on(30, 1, 72, 100), on(30, 1, 48, 100), off(40, 1, 48), off(70, 1, 72)},
         100,
         64},
        {"a trill over a held key",
         {on(0, 1, 60, 100), on(5, 1, 62, 90), off(10, 1, 62), on(15, 1, 62, 90), off(20, 1, 62), on(25, 1, 62, 80),
          off(30, 1, 62), off(35, 1, 60), on(36, 1, 59, 70), off(40, 1, 59)},
         48,
         7},
    };
    std::vector<play_case> cases;
    for (const phrase& p : phrases)
        for (int legatomode = 0; legatomode < 3; ++legatomode)
            for (int priority = 0; priority < 3; ++priority)
                cases.push_back({std::string(p.name) + ", legatomode " + std::to_string(legatomode) + ", priority " +
                                     std::to_string(priority),
                                 {{{legatomode, priority, 0}, p.end}},
                                 p.events,
                                 p.block});
    return cases;
}

// The same phrase in each stretch of `stretches` (32 frames each), all keys up by its end.
std::vector<midi_at> in_each_stretch(std::size_t stretches, const std::vector<midi_at>& phrase) {
    std::vector<midi_at> events;
    for (std::size_t s = 0; s < stretches; ++s)
        for (const midi_at& e : phrase)
            events.push_back({e.frame + 32 * static_cast<std::int64_t>(s), e.bytes});
    return events;
}

std::vector<midi_at> every_channel() {
    std::vector<midi_at> events;
    for (int channel = 1; channel <= 16; ++channel) {
        events.push_back(on(channel, channel, 60 + channel, 100));
        events.push_back(on(20 + channel, channel, 40 + channel, 90));
    }
    for (int channel = 1; channel <= 16; ++channel) {
        events.push_back(off(50, channel, 60 + channel));
        events.push_back(off(52, channel, 40 + channel));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const midi_at& a, const midi_at& b) { return a.frame < b.frame; });
    return events;
}

std::vector<play_case> play_cases() {
    std::vector<play_case> cases = phrases_in_every_mode();
    const std::vector<play_case> more{
        {"two channels, each a voice of its own, and what is no note passing through in place",
         {{{1, 1, 0}, 40}},
         {on(0, 1, 60, 100), on(0, 2, 67, 100), message(2, {0xE0, 0, 64}), on(4, 1, 55, 90), on(4, 2, 64, 90),
          cc(6, 1, 7, 100), message(8, {0xC1, 5}), message(9, {0xD0, 30}), message(10, {0xA0, 55, 20}),
          message(12, {0xF0, 0x7D, 1, 2, 0xF7}), on(14, 10, 36, 127), off(15, 10, 36), off(20, 1, 55), cc(20, 2, 1, 64),
          off(20, 2, 64), off(30, 1, 60), off(30, 2, 67)},
         16},
        {"all sixteen channels", {{{0, 0, 0}, 64}}, every_channel(), 16},
        {"All Notes Off and All Sound Off forget the keys and pass on",
         {{{0, 0, 0}, 40}},
         {on(0, 1, 60, 100), on(2, 1, 64, 100), cc(10, 1, 123, 0), off(12, 1, 64), on(14, 1, 67, 90), off(16, 1, 60),
          on(20, 2, 50, 100), on(22, 2, 52, 100), cc(24, 2, 120, 0), on(26, 2, 53, 100), off(30, 1, 67),
          off(30, 2, 53)},
         16},
        {"the sustain pedal holds the line, hands back in a trill and re-strikes its key",
         {{{1, 0, 0}, 80}},
         {on(0, 1, 60, 100), cc(5, 1, 64, 127), off(10, 1, 60), on(20, 1, 64, 90), off(30, 1, 64), cc(40, 1, 64, 0),
          on(50, 1, 60, 100), cc(51, 1, 64, 100), on(52, 1, 62, 90), off(54, 1, 62), off(56, 1, 60), cc(60, 1, 64, 10),
          on(62, 1, 65, 80), cc(63, 1, 64, 64), off(64, 1, 65), on(66, 1, 65, 70), off(67, 1, 65), cc(68, 1, 64, 0)},
         16},
        {"channel 2 alone: the others pass through untouched",
         {{{0, 2, 2}, 32}},
         {on(0, 1, 60, 100), on(0, 2, 60, 100), on(2, 1, 64, 100), on(2, 2, 64, 100), cc(4, 1, 123, 0),
          on(6, 3, 70, 100), off(8, 2, 64), off(10, 1, 60), off(10, 1, 64), cc(11, 1, 64, 127), off(12, 2, 60),
          off(14, 3, 70), cc(16, 2, 64, 127), on(18, 2, 50, 80), off(20, 2, 50), on(22, 1, 50, 80), off(23, 1, 50),
          cc(24, 2, 64, 0), cc(25, 1, 64, 0)},
         16},
        {"channel 16 alone",
         {{{2, 1, 16}, 16}},
         {on(0, 16, 60, 100), on(1, 16, 62, 90), on(1, 1, 62, 90), off(5, 16, 60), off(5, 1, 62), off(9, 16, 62)},
         16},
        {"the priority changed between runs",
         {{{0, 0, 0}, 32}, {{0, 1, 0}, 64}, {{0, 2, 0}, 96}},
         in_each_stretch(3, {on(0, 1, 60, 100), on(2, 1, 67, 90), on(4, 1, 64, 80), off(10, 1, 67), off(12, 1, 64),
                             off(14, 1, 60)}),
         16},
        {"the legato mode changed between runs",
         {{{0, 0, 0}, 32}, {{2, 0, 0}, 64}, {{1, 0, 0}, 96}},
         in_each_stretch(
             3, {on(0, 1, 60, 100), on(3, 1, 62, 90), off(6, 1, 60), on(8, 1, 64, 70), off(9, 1, 62), off(12, 1, 64)}),
         16},
        {"the channel played changed between runs",
         {{{0, 0, 0}, 32}, {{0, 0, 3}, 64}, {{0, 0, 0}, 96}},
         in_each_stretch(3, {on(0, 1, 60, 100), on(1, 3, 60, 100), on(2, 1, 64, 90), on(3, 3, 64, 90), off(8, 1, 60),
                             off(9, 3, 60), off(10, 1, 64), off(11, 3, 64)}),
         8},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

TEST_F(LilvHost, PlaysWhatTheRenderWrites) {
    for (const play_case& c : play_cases()) {
        SCOPED_TRACE(c.name);
        const auto host = activated_instance();
        std::vector<midi_at> played;
        std::vector<midi_at> wanted;
        std::int64_t from = 0;
        for (const stretch& s : c.stretches) {
            std::vector<midi_at> events;
            std::copy_if(c.events.begin(), c.events.end(), std::back_inserter(events),
                         [&](const midi_at& e) { return e.frame >= from && e.frame < s.end; });
            apply(*host, s.settings);
            const std::vector<midi_at> part = play_span(*host, c.events, from, s.end, c.block);
            played.insert(played.end(), part.begin(), part.end());
            const std::vector<midi_at> render = rendered(events, s.end, s.settings, folder);
            wanted.insert(wanted.end(), render.begin(), render.end());
            from = s.end;
        }
        const std::vector<midi_at> ended = reactivated(*host, from);
        played.insert(played.end(), ended.begin(), ended.end());
        EXPECT_FALSE(wanted.empty());
        EXPECT_EQ(to_string(played), to_string(wanted));
        EXPECT_TRUE(sounding_after(played).empty());
    }
}

TEST_F(LilvHost, PlaysTheChordsExampleAsItsRender) {
    const fs::path example = fs::path(PROJECT_SOURCE_DIR) / "examples" / "chords.mid";
    const std::vector<std::uint8_t> file = read_file(example);
    const std::vector<midi_at> events = played_messages(file);
    const auto end = static_cast<std::int64_t>(orvel_runner::midi::smf_view::of(file.data(), file.size()).end_tick());
    const std::pair<play_settings, std::uint32_t> plays[] = {{{0, 0, 0}, 256}, {{1, 2, 0}, 64}, {{2, 1, 1}, 1000}};
    for (const auto& [settings, block] : plays) {
        SCOPED_TRACE("legatomode " + std::to_string(settings.legatomode) + ", priority " +
                     std::to_string(settings.priority) + ", runs of " + std::to_string(block));
        const auto host = activated_instance();
        apply(*host, settings);
        std::vector<midi_at> played = play_span(*host, events, 0, end, block);
        const std::vector<midi_at> ended = reactivated(*host, end);
        played.insert(played.end(), ended.begin(), ended.end());
        EXPECT_EQ(to_string(played), to_string(rendered(example, settings, folder)));
    }
}

// A control read at the start of a run holds for all of it, and a change holds from the next,
// keys held or not.
TEST_F(LilvHost, AControlChangeTakesEffectFromTheNextRun) {
    const auto host = activated_instance();
    EXPECT_EQ(to_string(host->play(16, {on(0, 1, 60, 100), on(1, 1, 64, 90), on(2, 1, 67, 80)})),
              to_string({on(0, 1, 60, 100), off(1, 1, 60), on(1, 1, 64, 90), off(2, 1, 64), on(2, 1, 67, 80)}));
    host->set_control("priority", 1);
    EXPECT_EQ(to_string(host->play(16, {off(0, 1, 67, 30)})), to_string({off(0, 1, 67, 30), on(0, 1, 60, 100)}))
        << "low-note priority picks 60 once 67 is up";
    host->set_control("priority", 2);
    host->set_control("legatomode", 1);
    EXPECT_EQ(to_string(host->play(16, {on(3, 1, 72, 70)})), to_string({on(3, 1, 72, 70), off(3, 1, 60)}))
        << "high-note priority takes 72, overlapping 60";
}

TEST_F(LilvHost, TheChannelControlEndsTheNotesOfTheChannelsItLeaves) {
    const auto host = activated_instance();
    EXPECT_EQ(to_string(host->play(16, {on(0, 1, 60, 100), on(0, 2, 62, 100)})),
              to_string({on(0, 1, 60, 100), on(0, 2, 62, 100)}));
    host->set_control("channel", 2);
    EXPECT_EQ(to_string(host->play(16, {on(2, 1, 64, 90), on(3, 2, 65, 90), off(4, 1, 64)})),
              to_string({off(0, 1, 60), on(2, 1, 64, 90), off(3, 2, 62), on(3, 2, 65, 90), off(4, 1, 64)}))
        << "channel 1 passes through once its note has ended; channel 2 plays on";
    host->set_control("channel", 0);
    EXPECT_EQ(to_string(host->play(16, {on(0, 1, 67, 80), off(1, 2, 62), off(2, 2, 65)})),
              to_string({on(0, 1, 67, 80), off(2, 2, 65)}))
        << "channel 1 is played again, from no keys held";
    // A pedal put down while the channel was played and lifted while it passed through holds
    // nothing once it is played again.
    host->play(16, {cc(0, 1, 64, 127)});
    host->set_control("channel", 2);
    EXPECT_EQ(to_string(host->play(16, {cc(1, 1, 64, 0)})), to_string({off(0, 1, 67), cc(1, 1, 64, 0)}));
    host->set_control("channel", 0);
    EXPECT_EQ(to_string(host->play(16, {on(0, 1, 69, 80), off(1, 1, 69)})),
              to_string({on(0, 1, 69, 80), off(1, 1, 69)}));
}

// Activation resets what the keyboard has done: every note that sounds ends at the start of the
// next run, and neither the keys held nor the pedal down before it hold anything after it.
TEST_F(LilvHost, ActivationEndsEverySoundingNote) {
    const auto host = activated_instance();
    EXPECT_TRUE(host->play(16, {}).empty()) << "nothing sounds after the first activation";
    host->play(16, {on(0, 1, 60, 100), on(1, 2, 50, 100), on(2, 2, 55, 100), cc(3, 3, 64, 127), on(4, 3, 70, 90),
                    off(5, 3, 70)});
    host->deactivate();
    host->activate();
    EXPECT_EQ(to_string(host->play(16, {on(5, 4, 40, 90)})),
              to_string({off(0, 1, 60), off(0, 2, 55), off(0, 3, 70), on(5, 4, 40, 90)}));
    EXPECT_EQ(to_string(host->play(16, {off(0, 2, 55), off(1, 2, 50), on(2, 3, 72, 80), off(3, 3, 72)})),
              to_string({on(2, 3, 72, 80), off(3, 3, 72)}))
        << "the keys of before are forgotten, and the pedal of before holds no key";
    host->deactivate();
    host->activate();
    EXPECT_EQ(to_string(host->play(16, {})), to_string({off(0, 4, 40)}));
    EXPECT_TRUE(host->play(16, {}).empty());
}

// A flood of chords on every channel, struck and partly released in one run: what a run of 64
// frames plays without a room limit.
std::vector<midi_at> chord_flood() {
    std::vector<midi_at> events;
    for (int chord = 0; chord < 8; ++chord) {
        const std::int64_t at = std::int64_t{4} * chord;
        for (int channel = 1; channel <= 16; ++channel) {
            events.push_back(on(at, channel, 40 + chord * 5, 100));
            events.push_back(on(at, channel, 42 + chord * 5, 90));
            if (chord % 2 == 1)
                events.push_back(off(at + 1, channel, 40 + chord * 5));
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const midi_at& a, const midi_at& b) { return a.frame < b.frame; });
    return events;
}

// Everything the runs wrote, without its frames, as a multiset.
std::vector<std::vector<std::uint8_t>> messages_of(const std::vector<midi_at>& events) {
    std::vector<std::vector<std::uint8_t>> messages;
    for (const midi_at& e : events)
        messages.push_back(e.bytes);
    std::sort(messages.begin(), messages.end());
    return messages;
}

TEST_F(LilvHost, ATinyOutputBufferNeverLosesANoteOff) {
    const std::vector<midi_at> flood = chord_flood();
    std::vector<midi_at> roomy;
    {
        const auto host = activated_instance();
        roomy = host->play(64, flood);
        const std::vector<midi_at> ended = reactivated(*host, 64);
        roomy.insert(roomy.end(), ended.begin(), ended.end());
    }
    ASSERT_FALSE(roomy.empty());

    // The room of a sequence for one event of three bytes, and for two.
    const std::uint32_t one_event = sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event) + 8;
    struct tiny_case {
        const char* name;
        std::uint32_t room;
        bool reactivate_while_waiting;
    };
    const tiny_case cases[] = {
        {"room for one event", one_event, false},
        {"room for two events", 2 * one_event - static_cast<std::uint32_t>(sizeof(LV2_Atom_Sequence_Body)), false},
        {"room for one event, reactivated while most of the flood waits", one_event, true},
    };
    for (const tiny_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto host = activated_instance();
        std::vector<midi_at> played = host->play(64, flood, c.room);
        const std::size_t room_events = c.room == one_event ? 1 : 2;
        EXPECT_EQ(played.size(), room_events);
        // Empty runs, `runs` of them or until one writes nothing.
        const auto empty_runs = [&](int runs) {
            for (int run = 0; run < runs; ++run) {
                const std::vector<midi_at> out = host->play(64, {}, c.room);
                EXPECT_LE(out.size(), room_events);
                for (const midi_at& e : out)
                    EXPECT_EQ(e.frame, 0) << "what waited leaves at the start of a run";
                played.insert(played.end(), out.begin(), out.end());
                if (out.empty())
                    return;
            }
        };
        empty_runs(c.reactivate_while_waiting ? 3 : 2000);
        host->deactivate();
        host->activate();
        empty_runs(2000);
        EXPECT_TRUE(sounding_after(played).empty()) << "every note has ended";
        EXPECT_EQ(messages_of(played), messages_of(roomy)) << "nothing was lost, only late";
    }
}

// Input no host should write: frames outside the run or out of order, atoms that are not MIDI,
// empty and cut-off messages, system exclusive of every size. The plug-in plays on, writes a
// well-formed output (the host checks every run's), and ends every note it started.
TEST_F(LilvHost, BadInputPlaysWithoutACrash) {
    const auto host = activated_instance();
    const LV2_URID midi = host->midi_event_type();
    const LV2_URID int_type = host->uri(LV2_ATOM__Int);
    const LV2_URID chunk = host->uri(LV2_ATOM__Chunk);
    const std::vector<std::uint8_t> note_on{0x90, 60, 100};
    std::vector<std::uint8_t> long_sysex(3000, 0x11);
    long_sysex.front() = 0xF0;
    long_sysex.back() = 0xF7;
    struct bad_case {
        const char* name;
        std::vector<atom_event> events;
    };
    const bad_case cases[] = {
        {"frames past the run's end, negative and huge",
         {{1000, midi, note_on},
          {-5, midi, {0x90, 62, 100}},
          {std::numeric_limits<std::int64_t>::max(), midi, {0x80, 62, 0}},
          {std::numeric_limits<std::int64_t>::min(), midi, {0x80, 60, 0}}}},
        {"frames going backwards", {{10, midi, note_on}, {3, midi, {0x90, 64, 90}}, {1, midi, {0x80, 60, 0}}}},
        {"atoms that are not MIDI",
         {{0, int_type, {1, 2, 3, 4}}, {1, chunk, note_on}, {2, 0, note_on}, {3, 9999, note_on}}},
        {"empty MIDI events", {{0, midi, {}}, {0, midi, {}}, {1, midi, note_on}, {2, midi, {}}}},
        {"cut-off and overlong messages",
         {{0, midi, {0x90}},
          {1, midi, {0x90, 60}},
          {2, midi, {60, 100}},
          {3, midi, {0x90, 0xFF, 0xFF}},
          {4, midi, {0x90, 61, 100, 0}},
          {5, midi, {0xB0, 123}},
          {6, midi, {0xF8}},
          {7, midi, {0xFF}},
          {8, midi, {0xF7}}}},
        {"system exclusive, short and longer than the output's room",
         {{0, midi, {0xF0, 0xF7}}, {1, midi, {0xF0, 0x7D, 0x10, 0xF7}}, {2, midi, long_sysex}, {3, midi, note_on}}},
    };
    std::vector<midi_at> played;
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::uint32_t room : {lilv_host::buffer_capacity, std::uint32_t{256}}) {
            host->write_input(c.events);
            host->run(16, room);
            const std::vector<midi_at> out = host->output();
            played.insert(played.end(), out.begin(), out.end());
        }
        const std::vector<midi_at> drained = host->play(16, {});
        played.insert(played.end(), drained.begin(), drained.end());
    }
    const std::vector<midi_at> ended = reactivated(*host, 0);
    played.insert(played.end(), ended.begin(), ended.end());
    EXPECT_TRUE(sounding_after(played).empty()) << to_string(played);
    EXPECT_EQ(to_string(host->play(16, {on(0, 1, 60, 100), off(1, 1, 60)})),
              to_string({on(0, 1, 60, 100), off(1, 1, 60)}))
        << "it plays as before";
}

} // namespace
} // namespace zor::testing
