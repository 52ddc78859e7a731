/*
 * Checks, event by event, the exact order of values a MonoVoice sends to its velocity and note
 * outlets. An event written as text is parsed into a MidiNote and passed to the voice, and what
 * comes out is logged as text by two sinks that share one line, so order across the outlets shows
 * as well. The log is taken and emptied after an event, and the result is compared with the
 * expected string. Tables run whole sequences under a given legato and priority setting, while the
 * fixture tests at the end also look at the voice's state between events and change settings
 * midway.
 */
#include "MonoVoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zor {
namespace {

// Both outlets write into one log, "V x" for a velocity and "N x" for a note number, joined
// with ", " per event: the notation of the tables below.
struct Recorder {
    // Holds a reference to its recorder rather than a log of its own. A copied Recorder would have
    // sinks that still write to the original, so pass recorders by reference.
    struct Sink {
        Recorder& recorder;
        char tag;
        void send(std::int32_t value) {
            std::string& line = recorder.line;
            // The separator goes before an entry unless it is the first, so sending 100 and then
            // 60 gives "V 100, N 60" with nothing trailing.
            if (!line.empty())
                line += ", ";
            line += tag;
            line += ' ';
            line += std::to_string(value);
        }
    };

    std::string line;
    Sink velocity{*this, 'V'};
    Sink note{*this, 'N'};

    // Returns the text gathered since the last call and empties the log, with "-" standing for
    // silence. Call it once per event, or the output of two events runs together.
    std::string take() {
        std::string taken = line.empty() ? "-" : line;
        line.clear();
        return taken;
    }
};

// "on 60/100" or "off 60".
MidiNote parseEvent(const std::string& text) {
    std::istringstream in{text};
    std::string kind;
    // The velocity starts at 0 and "off" leaves it there, which is what makes the event a release.
    MidiNote event{};
    char slash = 0;
    in >> kind >> event.note;
    if (kind == "on")
        in >> slash >> event.velocity;
    // A failed read leaves the stream failed, so one test covers both reads: "on 60" throws
    // because no velocity follows. Reaching the end of the text after a complete number is not a
    // failure, so "off 64" passes.
    if (!in || (kind != "on" && kind != "off"))
        throw std::invalid_argument("bad event: " + text);
    return event;
}

struct Step {
    // Plain pointers, not copies: the tables fill both fields with string literals, which live as
    // long as the program.
    const char* event;
    const char* sent; // "-" when nothing is sent
};

struct Sequence {
    std::string name;
    // As the tables expect it: 0 ends the old note before starting the new one, 1 starts the new
    // one first, and 2 sends just the note number while several entries are held.
    std::int32_t legato;
    // 0 lets the latest note sound, 1 the lowest, and other values the highest.
    std::int32_t priority;
    std::vector<Step> steps;
};

// GoogleTest finds this overload when it prints a parameter, so a failure shows the sequence's
// name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Sequence& sequence) {
    return out << sequence.name;
}

// The velocity sink must be the first argument and the note sink the second; swapped, the tags in
// the log would be wrong.
std::string play(MonoVoice& voice, Recorder& recorder, const std::string& event) {
    voice.noteEvent(parseEvent(event)).sendTo(recorder.velocity, recorder.note);
    return recorder.take();
}

class WorkedSequence : public ::testing::TestWithParam<Sequence> {};

// One voice lives through the whole sequence, so a step's expected text depends on the steps
// before it. A mismatch does not stop the loop, and later steps may then fail as a consequence.
TEST_P(WorkedSequence, SendsExactlyTheTransitions) {
    const Sequence& sequence = GetParam();
    MonoVoice voice;
    voice.legato_setting = sequence.legato;
    voice.priority_setting = sequence.priority;
    Recorder recorder;
    for (const Step& step : sequence.steps)
        EXPECT_EQ(play(voice, recorder, step.event), step.sent) << "at " << step.event;
}

// Mode 2 shows how the count of held entries decides the output. In ThreeNotesLegato2, "off 62"
// leaves 60 and 64 held and sends "N 64" alone; "off 64" then leaves one entry, so its velocity
// goes out too, as "V 100, N 60".
std::vector<Sequence> workedSequences() {
    std::vector<Sequence> all = {
        // Legato modes, last-note priority.
        {"TwoNotesLegato0",
         0,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "V 0, N 60, V 90, N 64"},
          {"off 64", "V 0, N 64, V 100, N 60"},
          {"off 60", "V 0, N 60"}}},
        {"TwoNotesLegato1",
         1,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "V 90, N 64, V 0, N 60"},
          {"off 64", "V 100, N 60, V 0, N 64"},
          {"off 60", "V 0, N 60"}}},
        {"TwoNotesLegato2",
         2,
         0,
         {{"on 60/100", "V 100, N 60"}, {"on 64/90", "N 64"}, {"off 64", "V 100, N 60"}, {"off 60", "V 0, N 60"}}},

        // Three held notes, last-note priority.
        {"ThreeNotesLegato0",
         0,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "V 0, N 60, V 90, N 64"},
          {"on 62/80", "V 0, N 64, V 80, N 62"},
          {"off 62", "V 0, N 62, V 90, N 64"},
          {"off 64", "V 0, N 64, V 100, N 60"},
          {"off 60", "V 0, N 60"}}},
        {"ThreeNotesLegato1",
         1,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "V 90, N 64, V 0, N 60"},
          {"on 62/80", "V 80, N 62, V 0, N 64"},
          {"off 62", "V 90, N 64, V 0, N 62"},
          {"off 64", "V 100, N 60, V 0, N 64"},
          {"off 60", "V 0, N 60"}}},
        {"ThreeNotesLegato2",
         2,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "N 64"},
          {"on 62/80", "N 62"},
          {"off 62", "N 64"},
          {"off 64", "V 100, N 60"},
          {"off 60", "V 0, N 60"}}},

        // Priority modes.
        {"PriorityLastLegato0",
         0,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "V 0, N 60, V 90, N 64"},
          {"on 62/80", "V 0, N 64, V 80, N 62"},
          {"off 60", "-"},
          {"off 64", "-"},
          {"off 62", "V 0, N 62"}}},
        {"PriorityLowLegato0",
         0,
         1,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "-"},
          {"on 62/80", "-"},
          {"off 60", "V 0, N 60, V 80, N 62"},
          {"off 64", "-"},
          {"off 62", "V 0, N 62"}}},
        {"PriorityLowLegato2",
         2,
         1,
         {{"on 60/100", "V 100, N 60"},
          {"on 64/90", "-"},
          {"on 62/80", "-"},
          {"off 60", "N 62"},
          {"off 64", "-"},
          {"off 62", "V 0, N 62"}}},

        // Pressing again the note and velocity last sent, after everything was released: a
        // repeated note sounds again.
        {"PressAgainLegato0",
         0,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"off 60", "V 0, N 60"},
          {"on 60/100", "V 100, N 60"},
          {"on 64/100", "V 0, N 60, V 100, N 64"},
          {"off 64", "V 0, N 64, V 100, N 60"},
          {"off 60", "V 0, N 60"}}},
        {"PressAgainLegato1",
         1,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"off 60", "V 0, N 60"},
          {"on 60/100", "V 100, N 60"},
          {"on 64/100", "V 100, N 64, V 0, N 60"},
          {"off 64", "V 100, N 60, V 0, N 64"},
          {"off 60", "V 0, N 60"}}},
        {"PressAgainLegato2",
         2,
         0,
         {{"on 60/100", "V 100, N 60"},
          {"off 60", "V 0, N 60"},
          {"on 60/100", "V 100, N 60"},
          {"on 64/100", "N 64"},
          {"off 64", "V 100, N 60"},
          {"off 60", "V 0, N 60"}}},

        // A held note struck again, low-note priority: the lowest entry stays the older one. In
        // mode 1 the note cannot overlap itself, so it hands over as in mode 0.
        {"HeldAgainPriorityLowLegato0",
         0,
         1,
         {{"on 60/100", "V 100, N 60"},
          {"on 60/80", "-"},
          {"off 60", "V 0, N 60, V 80, N 60"},
          {"off 60", "V 0, N 60"}}},
        {"HeldAgainPriorityLowLegato1",
         1,
         1,
         {{"on 60/100", "V 100, N 60"},
          {"on 60/80", "-"},
          {"off 60", "V 0, N 60, V 80, N 60"},
          {"off 60", "V 0, N 60"}}},
        {"HeldAgainPriorityLowLegato2",
         2,
         1,
         {{"on 60/100", "V 100, N 60"}, {"on 60/80", "-"}, {"off 60", "V 80, N 60"}, {"off 60", "V 0, N 60"}}},
    };

    // Pressing the last-sent note with another velocity is a new note in every mode.
    for (const std::int32_t legato : {0, 1, 2})
        all.push_back({"PressAgainOtherVelocityLegato" + std::to_string(legato),
                       legato,
                       0,
                       {{"on 60/100", "V 100, N 60"}, {"off 60", "V 0, N 60"}, {"on 60/90", "V 90, N 60"}}});

    // High-note priority: 2 as declared, and every value that is neither 0 nor 1.
    for (const std::int32_t high : {2, 3, -1, INT32_MAX}) {
        // The suffix becomes part of a test name, where a minus sign is not allowed, so -1 is
        // written as "Minus1".
        const std::string suffix = high < 0 ? "Minus" + std::to_string(-high) : std::to_string(high);
        // 62 arrives below the sounding 64 and stays silent, and releasing 60 changes nothing at
        // the top. Releasing 64 makes 62 the highest, with the velocity 80 it was stored with.
        all.push_back({"PriorityHigh" + suffix + "Legato0",
                       0,
                       high,
                       {{"on 60/100", "V 100, N 60"},
                        {"on 64/90", "V 0, N 60, V 90, N 64"},
                        {"on 62/80", "-"},
                        {"off 60", "-"},
                        {"off 64", "V 0, N 64, V 80, N 62"},
                        {"off 62", "V 0, N 62"}}});
        // By the time 64 is released, 60 has gone as well, so 62 is the single entry left and mode
        // 2 sends its velocity with it.
        all.push_back({"PriorityHigh" + suffix + "Legato2",
                       2,
                       high,
                       {{"on 60/100", "V 100, N 60"},
                        {"on 64/90", "N 64"},
                        {"on 62/80", "-"},
                        {"off 60", "-"},
                        {"off 64", "V 80, N 62"},
                        {"off 62", "V 0, N 62"}}});
    }

    // A held note struck again: last-note and high-note priority behave alike, and in mode 1
    // the note cannot overlap itself.
    for (const std::int32_t prio : {0, 2}) {
        const std::string p = "Priority" + std::to_string(prio);
        // The new entry 60/80 is both the latest and the last among equal notes, so it takes over
        // under either priority. The first "off 60" removes the older 60/100, which no longer
        // sounds, hence "-".
        all.push_back({"HeldAgain" + p + "Legato0",
                       0,
                       prio,
                       {{"on 60/100", "V 100, N 60"},
                        {"on 60/80", "V 0, N 60, V 80, N 60"},
                        {"off 60", "-"},
                        {"off 60", "V 0, N 60"}}});
        all.push_back({"HeldAgain" + p + "Legato1",
                       1,
                       prio,
                       {{"on 60/100", "V 100, N 60"},
                        {"on 60/80", "V 0, N 60, V 80, N 60"},
                        {"off 60", "-"},
                        {"off 60", "V 0, N 60"}}});
        // With two entries held, mode 2 sends the number alone, although the struck velocity
        // changed from 100 to 80.
        all.push_back({"HeldAgain" + p + "Legato2",
                       2,
                       prio,
                       {{"on 60/100", "V 100, N 60"}, {"on 60/80", "N 60"}, {"off 60", "-"}, {"off 60", "V 0, N 60"}}});
    }
    return all;
}

// Names must be unique and made of characters GoogleTest accepts, so a sequence added to the
// tables needs a name of its own without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Tables, WorkedSequence, ::testing::ValuesIn(workedSequences()),
                         [](const auto& info) { return info.param.name; });

// GoogleTest builds a new fixture for each test, so settings and held notes do not carry over from
// one test to the next.
class Voice : public ::testing::Test {
protected:
    // The member hides the free function of the same name, so the call has to be qualified;
    // unqualified, it would find just this one-argument version.
    std::string play(const std::string& event) { return zor::play(voice, recorder, event); }

    // releaseNote() is called with store_mutex held, unlike noteEvent() and clear(), which the
    // tests call without taking it.
    std::string release() {
        std::lock_guard<std::mutex> lock{voice.store_mutex};
        voice.releaseNote().sendTo(recorder.velocity, recorder.note);
        return recorder.take();
    }

    std::string clear() {
        voice.clear().sendTo(recorder.velocity, recorder.note);
        return recorder.take();
    }

    MonoVoice voice;
    Recorder recorder;
};

TEST_F(Voice, StartsSilentWithNothingPlayed) {
    EXPECT_FALSE(voice.sounding);
    // This differs from a default MidiNote, whose velocity is 0. No held entry can equal it,
    // because a velocity of zero or less releases a note instead of storing it.
    EXPECT_EQ(voice.last_played, (MidiNote{-1, -1}));
    EXPECT_EQ(voice.legato_setting, 0);
    EXPECT_EQ(voice.priority_setting, 0);
}

TEST_F(Voice, SoundingFollowsNoteOnsAndOffs) {
    const std::vector<std::pair<const char*, bool>> steps = {
        {"on 60/100", true}, {"off 60", false}, {"on 60/100", true},
        {"on 64/100", true}, {"off 64", true},  {"off 60", false},
    };
    for (const auto& [event, sounding_after] : steps) {
        play(event);
        EXPECT_EQ(voice.sounding, sounding_after) << "after " << event;
    }
    // "off 64" handed the voice back to 60, and the final release ended the sound without
    // resetting the note.
    EXPECT_EQ(voice.last_played, (MidiNote{60, 100}));
}

TEST_F(Voice, ReleaseSendsTheNoteOffOnceAndKeepsTheLastPlayedNote) {
    EXPECT_EQ(release(), "-");
    play("on 60/100");
    EXPECT_EQ(release(), "V 0, N 60");
    EXPECT_EQ(release(), "-");
    EXPECT_EQ(voice.last_played, (MidiNote{60, 100}));
}

TEST_F(Voice, ClearForgetsHeldNotesAndReleasesTheSoundingOne) {
    EXPECT_EQ(clear(), "-");
    play("on 60/100");
    play("on 64/90");
    // Two notes were held, but 64 was the one sounding, so 60 gets no note-off of its own.
    EXPECT_EQ(clear(), "V 0, N 64");
    EXPECT_TRUE(voice.note_store.empty());
    EXPECT_EQ(play("on 64/90"), "V 90, N 64") << "nothing sounds, so the note last sent sounds again";
    EXPECT_EQ(play("on 60/100"), "V 0, N 64, V 100, N 60");
}

TEST_F(Voice, UnknownLegatoModeSendsNothingButTheReleaseStillEndsTheNote) {
    play("on 60/100");
    voice.legato_setting = 3;
    // The store still takes the note, but since nothing is sent, last_played stays at 60/100 and
    // later events are compared with that.
    EXPECT_EQ(play("on 64/90"), "-");
    EXPECT_EQ(play("off 64"), "-");
    EXPECT_EQ(play("on 62/80"), "-");
    EXPECT_TRUE(voice.sounding);
    EXPECT_EQ(voice.last_played, (MidiNote{60, 100}));
    EXPECT_EQ(play("off 62"), "-") << "60 is still held and still the note last sent";
    // This empties the store, and the sounding note is then ended whatever the mode, using the
    // number last sent.
    EXPECT_EQ(play("off 60"), "V 0, N 60");
    EXPECT_FALSE(voice.sounding);
}

TEST_F(Voice, ModeTwoCountsEntriesNotNoteNumbers) {
    voice.legato_setting = 2;
    EXPECT_EQ(play("on 60/100"), "V 100, N 60");
    EXPECT_EQ(play("on 60/80"), "N 60") << "two entries of one note number";
    EXPECT_EQ(play("on 64/90"), "N 64");
    // The older entry, 60/100, goes. That leaves 60/80 and 64/90, and 64 is still the latest, so
    // nothing changes.
    EXPECT_EQ(play("off 60"), "-");
    EXPECT_EQ(play("off 64"), "V 80, N 60") << "one entry left: its own velocity is sent again";
}

TEST_F(Voice, MovingBackSendsTheStoredVelocityNotTheEventsOwn) {
    voice.priority_setting = 1;
    play("on 60/111");
    play("on 58/22");
    // The release carries velocity 0 and 58 was struck with 22; the 111 comes from the entry for
    // 60 that stayed in the store.
    EXPECT_EQ(play("off 58"), "V 0, N 58, V 111, N 60");
}

TEST_F(Voice, LowPriorityTakesNoteNumbersAsSignedIntegers) {
    voice.priority_setting = 1;
    EXPECT_EQ(play("on 200/10"), "V 10, N 200");
    // Compared as unsigned, -5 would rank above 200 and stay silent. As a signed number it is the
    // lowest, and it keeps 0 from sounding in the next step.
    EXPECT_EQ(play("on -5/20"), "V 0, N 200, V 20, N -5");
    EXPECT_EQ(play("on 0/30"), "-");
}

TEST_F(Voice, PriorityChangeTakesEffectWithTheNextEvent) {
    play("on 60/100");
    play("on 64/90");
    voice.priority_setting = 1;
    // Setting the priority sends nothing by itself. The next event adds 70, but the choice among
    // 60, 64 and 70 now falls on 60, so the voice moves there and the key just struck stays
    // silent.
    EXPECT_EQ(play("on 70/50"), "V 0, N 64, V 100, N 60");
}

} // namespace
} // namespace zor
