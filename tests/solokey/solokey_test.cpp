/*
 * Plays notes, velocities, lists, clears and mode changes into solokey boxes and compares what
 * leaves their outlets as text. In that text V is a value from the velocity outlet and N one from
 * the note outlet, in sending order: "V 0, N 60, V 100, N 64" releases 60 and then strikes 64, and
 * "-" means that nothing was sent. A box keeps its held notes, velocity and modes from one message
 * to the next, so the order of steps within a test decides what it expects. Several tests also
 * read the object's own state, because a silent message may still have changed it.
 */
#include "solokey_fixture.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace zor::testing {
namespace {

TEST_F(SolokeyTest, StartsWithItsDeclaredState) {
    orvel_host::t_object* box = newBox();
    const solokey& object = objectOf(box);
    EXPECT_TRUE(object.voice.note_store.empty());
    EXPECT_EQ(object.voice.legato_setting, 0);
    EXPECT_EQ(object.voice.priority_setting, 0);
    EXPECT_EQ(object.current_velocity, 0);
    EXPECT_FALSE(object.voice.sounding);
    // The pair -1, -1 lies outside the 0 to 127 of MIDI, so it can't be mistaken for a note that
    // was played.
    EXPECT_EQ(object.voice.last_played, (MidiNote{-1, -1}));
    EXPECT_EQ(attribute(box, "legatomode"), 0);
    EXPECT_EQ(attribute(box, "priority"), 0);
    EXPECT_EQ(orvel_host::inlet_count(box), 2);
    EXPECT_EQ(orvel_host::outlet_count(box), 2);
}

TEST_F(SolokeyTest, NumbersOnTheLeftAreNotesWithTheVelocityFromTheRight) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(note(box, 60), "-") << "no velocity yet: a note-off of a note not held";
    EXPECT_TRUE(objectOf(box).voice.note_store.empty());

    EXPECT_EQ(deliver(box, 1, "int", "100"), "-");
    EXPECT_EQ(note(box, 60), "V 100, N 60");
    // In legato mode 0 the release of the old note goes out before the strike of the new one.
    EXPECT_EQ(note(box, 64), "V 0, N 60, V 100, N 64") << "the velocity persists";
    EXPECT_EQ(deliver(box, 1, "float", "0.9"), "-");
    // Note 60 is still held, so releasing 64 sounds it again with the 100 it was struck with,
    // although the current velocity is now 0.
    EXPECT_EQ(note(box, 64), "V 0, N 64, V 100, N 60") << "0.9 is velocity 0: a release";
    EXPECT_EQ(deliver(box, 0, "float", "60.7"), "V 0, N 60") << "60.7 is note 60";
}

TEST_F(SolokeyTest, ListsCarryNoteAndVelocity) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(play(box, 60, 100), "V 100, N 60");
    EXPECT_EQ(play(box, 60, 0), "V 0, N 60");
    EXPECT_EQ(objectOf(box).current_velocity, 0) << "a list sets the velocity too";
    // The 0 left by the list above makes this a release, and 62 isn't held, so nothing goes out.
    EXPECT_EQ(note(box, 62), "-");
}

TEST_F(SolokeyTest, AListOnTheRightSetsTheVelocityTwiceAndPlaysNothing) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(deliver(box, 1, "list", "60 100"), "-");
    EXPECT_TRUE(objectOf(box).voice.note_store.empty());
    // The first number of the list is the one that stays: 60 is the velocity afterwards, not 100,
    // and the next note on the left is struck with it.
    EXPECT_EQ(objectOf(box).current_velocity, 60);
    EXPECT_EQ(note(box, 64), "V 60, N 64");
}

TEST_F(SolokeyTest, AListOfAnyOtherLengthIsOneErrorLine) {
    orvel_host::t_object* box = newBox();
    // A velocity other than the default 0 lets the end of the test show that a rejected list
    // leaves it alone.
    deliver(box, 1, "int", "33");
    for (const char* list : {"60 100 1", "60"}) {
        // The console is emptied for each list, so that the count of one below belongs to this
        // list alone.
        orvel_host::clear_console();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(deliver(box, 0, "list", list), "-") << list;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "list size must be 2\n");
        const auto lines = orvel_host::console_lines();
        ASSERT_EQ(lines.size(), 1u) << list;
        EXPECT_EQ(lines[0].owner, box);
        EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::error);
        EXPECT_EQ(lines[0].text, "list size must be 2");
    }
    EXPECT_EQ(objectOf(box).current_velocity, 33);
    EXPECT_TRUE(objectOf(box).voice.note_store.empty());
}

TEST_F(SolokeyTest, ClearOnEitherInletReleasesTheSoundingNote) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(deliver(box, 0, "clear", ""), "-");
    for (const long inlet : {0L, 1L}) {
        play(box, 60, 100);
        play(box, 64, 90);
        // Both 60 and 64 are held here. A clear drops them together, so only the sounding 64 gets
        // a note-off and 60 doesn't come back as it would after a plain release of 64.
        EXPECT_EQ(deliver(box, inlet, "clear", "these are ignored"), "V 0, N 64") << "inlet " << inlet;
        EXPECT_TRUE(objectOf(box).voice.note_store.empty());
        EXPECT_EQ(play(box, 64, 90), "V 90, N 64") << "the note last sent sounds again";
        // Empties the box again, so that the second inlet starts from the same state as the first.
        deliver(box, 0, "clear", "");
    }
}

// The nine pairs of modes must give the same output, since the modes choose between overlapping
// notes and here at most one is held. The second and third 60 repeat the pair last struck, 60 at
// 100, and must not be dropped as already sent.
TEST_F(SolokeyTest, EveryStrikeOfARepeatedNoteSounds) {
    // A bass line at one velocity, each note released before the next: C C C D.
    for (int legato = 0; legato <= 2; ++legato)
        for (int priority = 0; priority <= 2; ++priority) {
            const std::string modes =
                "@legatomode " + std::to_string(legato) + " @priority " + std::to_string(priority);
            SCOPED_TRACE(modes);
            orvel_host::t_object* box = newBox(modes);
            for (const long note_number : {60, 60, 60, 62}) {
                const std::string n = std::to_string(note_number);
                EXPECT_EQ(play(box, note_number, 100), "V 100, N " + n);
                EXPECT_EQ(play(box, note_number, 0), "V 0, N " + n);
            }
            orvel_host::free_box(box);
        }
}

TEST_F(SolokeyTest, AttributeMessagesSetTheModes) {
    orvel_host::t_object* box = newBox();
    deliver(box, 0, "legatomode", "1");
    deliver(box, 1, "priority", "1");
    EXPECT_EQ(attribute(box, "legatomode"), 1);
    EXPECT_EQ(attribute(box, "priority"), 1);
    EXPECT_EQ(play(box, 64, 90), "V 90, N 64");
    // With priority 1 the lower note wins, so 60 takes over from 64. Legato mode 1 strikes the new
    // note first and releases the old one after it, the reverse of mode 0.
    EXPECT_EQ(play(box, 60, 100), "V 100, N 60, V 0, N 64");
}

// The setting is stored as sent and limited to 0 to 2 only when the attribute is read, so 7 stays
// 7 inside and reads as 2. It still doesn't act as mode 2: a strike under it sends nothing. The
// later strike of 62 has no release before it, because 60 did not sound.
TEST_F(SolokeyTest, AnUnknownLegatoModeIsKeptButReadsBackLimited) {
    orvel_host::t_object* box = newBox();
    deliver(box, 0, "legatomode", "7");
    EXPECT_EQ(objectOf(box).voice.legato_setting, 7);
    EXPECT_EQ(attribute(box, "legatomode"), 2);
    EXPECT_EQ(play(box, 60, 100), "-");
    deliver(box, 0, "legatomode", "0");
    EXPECT_EQ(play(box, 62, 100), "V 100, N 62");
}

// The value read back is no guide to the behaviour here: 7 reads as 2 and -1 as 0, yet both pick
// the highest note. With 64 sounding, 60 is silent and 67 takes over.
TEST_F(SolokeyTest, PriorityOutsideTheModesSelectsTheHighestNote) {
    for (const auto& [value, reads_back] : {std::pair{"7", 2}, std::pair{"-1", 0}}) {
        orvel_host::t_object* box = newBox();
        deliver(box, 0, "priority", value);
        EXPECT_EQ(attribute(box, "priority"), reads_back) << value;
        play(box, 64, 90);
        EXPECT_EQ(play(box, 60, 100), "-") << value;
        EXPECT_EQ(play(box, 67, 80), "V 0, N 64, V 80, N 67") << value;
        orvel_host::free_box(box);
    }
}

TEST_F(SolokeyTest, AModeNameIsNotAModeValue) {
    orvel_host::t_object* box = newBox();
    // Set to 1 first, so that the 0 below is seen to come from the symbol and not from the
    // default.
    deliver(box, 0, "legatomode", "1");
    deliver(box, 0, "legatomode", "Overlap");
    EXPECT_EQ(objectOf(box).voice.legato_setting, 0) << "the host makes 0 of a symbol";
    EXPECT_EQ(attribute(box, "legatomode"), 0);
}

TEST_F(SolokeyTest, AttributeArgumentsApplyAfterCreation) {
    orvel_host::t_object* box = newBox("@legatomode 2");
    EXPECT_EQ(attribute(box, "legatomode"), 2);
    EXPECT_EQ(objectOf(box).voice.legato_setting, 2);
    play(box, 60, 100);
    // In legato mode 2 a change between overlapping notes sends the new note number alone, with no
    // velocity and no release.
    EXPECT_EQ(play(box, 64, 90), "N 64");

    // A plain argument before the attributes doesn't stop them from being applied. Priority 1 then
    // keeps the lower 60 sounding, so 64 is silent.
    orvel_host::t_object* second = newBox("5 @priority 1");
    EXPECT_EQ(attribute(second, "priority"), 1);
    EXPECT_EQ(attribute(second, "legatomode"), 0);
    play(second, 60, 100);
    EXPECT_EQ(play(second, 64, 90), "-");
}

// Before the main loop turns, the setting is still 0. One turn settles both messages, and the
// later value, 2, is the one that remains.
TEST_F(SolokeyTest, AnAttributeSetOffTheMainThreadWaitsForTheMainLoop) {
    orvel_host::t_object* box = newBox();
    deliver(box, 0, "legatomode", "1", orvel_host::thread::timer);
    deliver(box, 0, "legatomode", "2", orvel_host::thread::timer);
    EXPECT_EQ(objectOf(box).voice.legato_setting, 0);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(objectOf(box).voice.legato_setting, 2);
    EXPECT_EQ(attribute(box, "legatomode"), 2);
}

// Unlike an attribute set, a note doesn't wait: the output is there without the test turning the
// main loop.
TEST_F(SolokeyTest, NotesFromOtherThreadsAreSentOnThoseThreads) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(deliver(box, 0, "list", "60 100", orvel_host::thread::timer), "V 100, N 60");
    EXPECT_EQ(deliver(box, 0, "list", "60 0", orvel_host::thread::other), "V 0, N 60");
}

TEST_F(SolokeyTest, FreeingASoundingBoxSendsNothing) {
    orvel_host::t_object* box = newBox();
    play(box, 60, 100);
    // Forgets the strike of 60, so that whatever is recorded afterwards would have come from
    // freeing the box.
    recorder->clear();
    orvel_host::free_box(box);
    EXPECT_TRUE(recorder->values().empty());
}

TEST_F(SolokeyTest, ADirectCallWithoutAtomsDoesNothing) {
    orvel_host::t_object* box = newBox();
    EXPECT_TRUE(objectOf(box).try_call("float", {}).empty());
    EXPECT_TRUE(objectOf(box).voice.note_store.empty());
    EXPECT_TRUE(recorder->values().empty());
}

TEST_F(SolokeyTest, AssistanceNamesEveryPort) {
    orvel_host::t_object* box = newBox();
    long type = -1;
    // The method is found by name as an untyped pointer, so this signature has to match the real
    // one. The checks for null and for the type come before the first call.
    const auto assist = reinterpret_cast<void (*)(orvel_host::t_object*, void*, long, long, char*)>(
        orvel_host::find_method(qnw::kelm::this_class<solokey>, "assist", &type));
    ASSERT_NE(assist, nullptr);
    EXPECT_EQ(type, 9);
    const std::vector<std::tuple<long, long, std::string>> cases = {
        {1, 0, "MIDI note, commands"},
        {1, 1, "MIDI velocity"},
        {2, 0, "MIDI note output"},
        {2, 1, "MIDI velocity output"},
    };
    for (const auto& [kind, index, text] : cases) {
        char buffer[256];
        // Filled with a character other than zero, the buffer compares equal only if the method
        // ends its text with a zero itself.
        std::memset(buffer, '#', sizeof buffer);
        assist(box, nullptr, kind, index, buffer);
        EXPECT_EQ(std::string{buffer}, text) << kind << " " << index;
    }
}

// A box downstream that sends back into the solokey while the solokey is sending.
TEST_F(SolokeyTest, ADownstreamBoxMaySendBackIntoTheObject) {
    orvel_host::t_object* box = newBox();
    bool reflected = false;
    std::vector<std::string> inner;
    orvel_host::observe_outlets([&](const orvel_host::sent_value& value) {
        // The note goes out after its velocity, so reacting to outlet 0 means that the outer pair
        // has already left.
        if (value.box != box || value.outlet != 0 || reflected)
            return;
        // Must be set before the sends: the strike of 67 sends a note as well, which calls this
        // observer again from inside itself, and without the flag it would recurse without end.
        reflected = true; // as a box behind the note outlet would, once
        orvel_host::send(box, 0, "list", orvel_host::parse_atoms("67 50"));
        orvel_host::send(box, 0, "clear");
    });
    orvel_host::send(box, 0, "list", orvel_host::parse_atoms("60 100"));
    EXPECT_TRUE(reflected);
    EXPECT_TRUE(objectOf(box).voice.note_store.empty());
    EXPECT_FALSE(objectOf(box).voice.sounding);
    // The clear empties the store but keeps the last strike, 67 at 50, rather than the 0 of its
    // release.
    EXPECT_EQ(objectOf(box).voice.last_played, (MidiNote{67, 50}));
}

TEST_F(SolokeyTest, TheNoteOutletMayFeedTheVelocityInlet) {
    orvel_host::t_object* box = newBox();
    orvel_host::connect(box, 0, box, 1);
    EXPECT_EQ(play(box, 60, 100), "V 100, N 60");
    // The list set the velocity to 100, then the outgoing note number 60 came back through the
    // cable and replaced it. Note 62 is therefore struck at 60.
    EXPECT_EQ(objectOf(box).current_velocity, 60);
    EXPECT_EQ(note(box, 62), "V 0, N 60, V 60, N 62");
}

} // namespace
} // namespace zor::testing
