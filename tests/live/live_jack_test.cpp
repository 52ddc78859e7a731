// orvel-host live against a real JACK server of the test's own: the project's sender and
// receiver on either side of it, Debian's jack_midiseq and jack_midi_dump, and the ways it
// must fail clearly.

#include "jack_test_support.h"
#include "stamped_render.h"

#include "render/render.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>

namespace zor::testing {
namespace {

using namespace std::chrono_literals;
using planned = test_client::planned;

// Shares one server among all the tests, because this process's JACK library copes with a single
// one, and gives each test fresh clients with empty records.
class LiveJack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without jackd no server is made and server_ stays null; SetUp skips before it would use
        // it.
        if (*JACKD_MISSING)
            return;
        server_ = new render_jack_server(JACKD_PROGRAM, "zor-live-test-" + std::to_string(getpid()), ZOR_EXTERNALS_DIR);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (*JACKD_MISSING)
            GTEST_SKIP() << JACKD_MISSING;
        // Checked before every test, so a server that has ended shows its own output rather than a
        // failure to open a client. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(server_->answers(10s)) << "the dummy JACK server did not start:\n" << server_->output();
        sender_.emplace("zor-sender", test_client::role::sender);
        receiver_.emplace("zor-receiver", test_client::role::receiver);
    }

    // orvel-host live between the test's sender and receiver, once its ports are connected.
    std::unique_ptr<child_program> start_live(const std::string& name, std::vector<std::string> args = {}) {
        // The caller's arguments follow the name and ports. The name also names the output files,
        // which are emptied at each start, so runs whose output matters need different names.
        std::vector<std::string> all{"live", "--name", name, "--in", sender_->port(), "--out", receiver_->port()};
        all.insert(all.end(), args.begin(), args.end());
        auto live = std::make_unique<child_program>(ORVEL_HOST_PROGRAM, all, output_base(name));
        // Events sent before both connections exist would be lost, and the comparisons would then
        // fail for the wrong reason. This is an EXPECT because an ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(eventually([&] { return sender_->connected() && receiver_->connected(); }))
            << live->standard_error();
        return live;
    }

    static inline render_jack_server* server_ = nullptr;
    std::optional<test_client> sender_;
    std::optional<test_client> receiver_;
};

// Takes the expected events from a render of what the sender really sent, stamps included, so no
// output is written out by hand and live and render are held to the same result.
TEST_F(LiveJack, NoteEventsComeBackAsRenderGivesThemInTheSameCycle) {
    const std::string box = "zor.solokey @legatomode 1";
    auto live = start_live("zor-e2e", {"--box", box, "--channel", "1", "--channel", "2"});
    // Cycle 2 is left empty and the last pair shares frame 255, so the plan covers an idle cycle,
    // the end of a buffer and a note with no length. It also holds a note-on with velocity 0, a
    // pitch bend and a system exclusive message.
    sender_->send({{0, 0, {0x90, 60, 100}},
                   {0, 0, {0xB0, 7, 100}},
                   {0, 10, {0x90, 64, 90}},
                   {0, 20, {0x91, 48, 80}},
                   {0, 30, {0x92, 36, 64}}, // channel 3 has no box
                   {0, 40, {0x80, 64, 0}},
                   {0, 200, {0x90, 60, 0}},
                   {1, 5, {0x81, 48, 0}},
                   {1, 6, {0x82, 36, 0}},
                   {1, 100, {0xE0, 0, 64}},
                   {1, 120, {0x90, 67, 100}},
                   {1, 130, {0x80, 67, 64}},
                   {1, 140, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                   {3, 255, {0x91, 50, 70}},
                   {3, 255, {0x81, 50, 0}}});
    ASSERT_TRUE(eventually([&] { return sender_->sent_all(); }));
    const std::vector<stamped_event> sent = sender_->events();
    // The first sent stamp is the common zero for both conversions, to the render's file and back
    // to server frames.
    const std::uint64_t base = sent.front().stamp;
    // The render counts channels from 0, the command line from 1: {0, 1} here matches --channel 1
    // and --channel 2.
    const orvel_runner::render_result rendered =
        orvel_runner::render_channels(as_file(sent, base), orvel_runner::read_box_text(box), {0, 1});
    const std::vector<stamped_event> expected = from_file(rendered.file, base);
    // Waits for the number of events, then compares them all, so a wrong event shows as a
    // difference in the text and a missing one as a timeout.
    ASSERT_TRUE(eventually([&] { return receiver_->events().size() >= expected.size(); }))
        << text_of(receiver_->events());
    // Equal stamps: what an event causes leaves at the frame it came in at, 0 frames added.
    EXPECT_EQ(text_of(receiver_->events()), text_of(expected));

    live->write_line("quit");
    EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
}

// Whether every note-on of the events has had its note-off by the end.
::testing::AssertionResult every_note_ends(const std::vector<stamped_event>& events) {
    // Each key has a counter that goes up at a strike and down at a release. Two strikes with one
    // release leave 1 and fail; a release without a strike leaves -1 and fails too.
    std::map<std::pair<int, int>, int> sounding; // by channel and note
    for (const stamped_event& e : events) {
        const int type = e.bytes[0] & 0xF0;
        if (type != 0x90 && type != 0x80)
            continue;
        // A note-on with velocity 0 counts as a release: {0x90, 60, 100} followed by {0x90, 60, 0}
        // brings channel 0, note 60 back to 0.
        sounding[{e.bytes[0] & 0x0F, e.bytes[1]}] += type == 0x90 && e.bytes[2] > 0 ? 1 : -1;
    }
    for (const auto& [note, count] : sounding)
        if (count != 0)
            return ::testing::AssertionFailure() << "channel " << note.first + 1 << " note " << note.second << ": "
                                                 << count << " note-ons without a note-off";
    return ::testing::AssertionSuccess();
}

// Plays each situation through a new live process and splits what arrives in two: the part a
// render of the same events gives, and the messages live adds while stopping.
TEST_F(LiveJack, KeysThePedalAndPanicLeaveNoNoteSoundingAsInARender) {
    struct situation {
        const char* what;
        std::vector<std::string> args;
        std::vector<planned> plan;
        std::vector<std::vector<std::uint8_t>> at_exit; // after the events, as live stops
    };
    const std::vector<std::vector<std::uint8_t>> all_notes_off{{0xB0, 123, 0}};
    // Empty args mean the default box and pedal handling. The plans leave notes or the pedal down
    // in different ways, and at_exit lists exactly what must follow the rendered part.
    const situation situations[] = {
        {"a sequencer's stop: All Notes Off without note-offs, then a key played and released",
         {},
         {{0, 0, {0x90, 60, 100}},
          {0, 10, {0x90, 64, 90}},
          {1, 0, {0xB0, 123, 0}},
          {2, 0, {0x90, 67, 80}},
          {3, 0, {0x80, 67, 40}}},
         all_notes_off},
        {"a key struck twice with one release",
         {},
         {{0, 0, {0x90, 62, 100}}, {1, 0, {0x90, 62, 90}}, {2, 0, {0x80, 62, 0}}},
         all_notes_off},
        {"the sustain pedal holds the line and does not pass on",
         {},
         {{0, 0, {0x90, 60, 100}},
          {0, 5, {0xB0, 64, 127}},
          {1, 0, {0x80, 60, 0}},
          {2, 0, {0x90, 64, 90}},
          {3, 0, {0x80, 64, 0}},
          {4, 0, {0xB0, 64, 0}}},
         all_notes_off},
        {"with --pedal pass a pedal left down is lifted on the way out",
         {"--pedal", "pass"},
         {{0, 0, {0x90, 60, 100}}, {0, 5, {0xB0, 64, 127}}, {1, 0, {0x80, 60, 0}}},
         {{0xB0, 64, 0}, {0xB0, 123, 0}}},
        {"a chain: the transposer moves the notes as a note-number box and lifts them as a velocity box",
         {"--box", "zor.solokey @legatomode 1 | note:zor.transpose @semitones 12 | zor.transpose @semitones 5"},
         {{0, 0, {0x90, 60, 100}}, {0, 10, {0x90, 64, 90}}, {1, 0, {0x80, 64, 0}}, {2, 0, {0x80, 60, 30}}},
         all_notes_off},
        {"a chord struck and released at one frame under low-note priority",
         {"--box", "zor.solokey @priority 1"},
         {{0, 7, {0x90, 67, 80}},
          {0, 7, {0x90, 64, 90}},
          {0, 7, {0x90, 60, 100}},
          {2, 9, {0x80, 60, 0}},
          {2, 9, {0x80, 64, 0}},
          {2, 9, {0x80, 67, 0}}},
         all_notes_off},
    };
    int run = 0;
    for (const situation& s : situations) {
        SCOPED_TRACE(s.what);
        // Assigning anew closes the previous client before opening the next under the same name,
        // so the records start empty and the counts below concern this situation alone.
        sender_.emplace("zor-sender", test_client::role::sender);
        receiver_.emplace("zor-receiver", test_client::role::receiver);
        std::vector<std::string> args{"--channel", "1"};
        args.insert(args.end(), s.args.begin(), s.args.end());
        auto live = start_live("zor-safe-" + std::to_string(run++), args);
        sender_->send(s.plan);
        ASSERT_TRUE(eventually([&] { return sender_->sent_all(); }));
        const std::vector<stamped_event> sent = sender_->events();
        const std::uint64_t base = sent.front().stamp;
        // The render has to be set up like the live process, so the pedal mode and the box are
        // read back from the same arguments. Without --box the render is given plain zor.solokey.
        const bool pass = std::find(args.begin(), args.end(), "pass") != args.end();
        const auto box = std::find(args.begin(), args.end(), "--box");
        const orvel_runner::render_result rendered = orvel_runner::render_channels(
            as_file(sent, base), orvel_runner::read_box_text(box == args.end() ? "zor.solokey" : *(box + 1)), {0},
            pass ? orvel_runner::pedal_mode::pass : orvel_runner::pedal_mode::sustain);
        const std::vector<stamped_event> expected = from_file(rendered.file, base);
        ASSERT_TRUE(eventually([&] { return receiver_->events().size() >= expected.size(); }))
            << text_of(receiver_->events());
        // Live must have ended before the rest is read, since its closing messages are sent on the
        // way out.
        live->write_line("quit");
        EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
        std::vector<stamped_event> received = receiver_->events();
        // Guards the iterator arithmetic below, which needs at least as many events as expected.
        ASSERT_GE(received.size(), expected.size());
        // Everything past the expected count is the exit part. In the --pedal pass case that is
        // the pedal's release, then All Notes Off; elsewhere All Notes Off alone.
        std::vector<std::vector<std::uint8_t>> after;
        for (auto e = received.begin() + static_cast<std::ptrdiff_t>(expected.size()); e != received.end(); ++e)
            after.push_back(e->bytes);
        received.resize(expected.size());
        EXPECT_EQ(text_of(received), text_of(expected));
        EXPECT_EQ(after, s.at_exit);
        // Uses the whole recording, because a note may be ended by the messages sent at exit.
        EXPECT_TRUE(every_note_ends(receiver_->events())) << text_of(receiver_->events());
    }
}

TEST_F(LiveJack, AFullOutputBufferMakesEventsLateButLosesNone) {
#if defined(ZOR_SANITIZED_BUILD)
    GTEST_SKIP() << "a sanitizer build plays a full buffer too slowly for one cycle; the live output's own "
                    "tests cover the overflow there";
#endif
    // One cycle nearly as full as a buffer holds: controllers passing through, and a key struck
    // at every other frame, each ending the note before it, so that more leaves than came in.
    auto live = start_live("zor-flood");
    // The first cycle gets 256 x 10 = 2560 controllers and 128 note-ons, the fifth two releases:
    // 2690 events, well within the sender's 16384 slots.
    std::vector<planned> plan;
    for (std::uint32_t frame = 0; frame < 256; ++frame) {
        for (int i = 0; i < 10; ++i)
            plan.push_back({0, frame, {0xBF, 1, static_cast<std::uint8_t>(frame % 128)}});
        // The key alternates: frame 0 strikes 40, frame 2 strikes 41, frame 4 strikes 40 again. No
        // release is sent in this cycle, so the note-offs that end these notes are extra output.
        if (frame % 2 == 0)
            plan.push_back({0, frame, {0x90, static_cast<std::uint8_t>(40 + frame / 2 % 2), 100}});
    }
    plan.push_back({4, 0, {0x80, 40, 0}});
    plan.push_back({4, 0, {0x80, 41, 0}});
    sender_->send(plan);
    ASSERT_TRUE(eventually([&] { return sender_->sent_all(); }));
    // The sender leaves refused events out of its record, so an equal count proves that the whole
    // load went in and that later losses would be live's.
    ASSERT_EQ(sender_->events().size(), plan.size()) << "the sender's own buffer was too small";
    // Quitting at once also checks that events still waiting are delivered before the process
    // ends.
    live->write_line("quit");
    EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
    EXPECT_NE(live->standard_error().find("MIDI events were late"), std::string::npos) << live->standard_error();
    EXPECT_EQ(live->standard_error().find("dropped"), std::string::npos) << live->standard_error();
    const std::vector<stamped_event> received = receiver_->events();
    EXPECT_TRUE(every_note_ends(received));
    // One strike at every other of 256 frames makes 128, and each must come out, however late.
    std::size_t note_ons = 0;
    for (const stamped_event& e : received)
        note_ons += (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0 ? 1 : 0;
    EXPECT_EQ(note_ons, 128u);
}

TEST_F(LiveJack, SettingsChangeFromStandardInputAndStoppingEndsTheSoundingNote) {
    auto live = start_live("zor-settings", {"--channel", "1"});
    // The setting and the query go down the same pipe in order, so the printed answer shows that
    // the new priority is in force before the first note is sent.
    live->write_line("send ch1 0 priority 1");
    live->write_line("get ch1 priority");
    ASSERT_TRUE(eventually([&] { return live->standard_output().find("attr ch1 priority 1") != std::string::npos; }))
        << live->standard_output() << live->standard_error();
    // Low-note priority: the higher note struck over 60 does not sound.
    sender_->send({{0, 0, {0x90, 60, 100}}, {0, 50, {0x90, 64, 100}}});
    ASSERT_TRUE(eventually([&] { return sender_->sent_all(); }));
    // One event is enough to wait for: note 60 must be sounding when the signal comes, as its
    // ending is what is tested.
    ASSERT_TRUE(eventually([&] { return receiver_->events().size() >= 1; }));
    live->signal(SIGTERM);
    EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
    std::vector<std::vector<std::uint8_t>> received;
    for (const stamped_event& e : receiver_->events())
        received.push_back(e.bytes);
    // No release was sent, so the note-off for 60 comes from live itself, ahead of All Notes Off.
    // Note 64 appears nowhere.
    EXPECT_EQ(received, (std::vector<std::vector<std::uint8_t>>{{0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 123, 0}}));
}

// Before anything plays, and once for all sixteen channels: a usage error, with nothing on
// standard output.
TEST_F(LiveJack, ABoxThatCannotBeMadeAsWrittenIsAUsageError) {
    child_program live(ORVEL_HOST_PROGRAM, {"live", "--name", "zor-nobox", "--box", "zor.solokey | zor.velocurve @x 1"},
                       output_base("zor-nobox"));
    // Status 2 is the usage error; the tests for a port or a server that is not there expect 1.
    EXPECT_EQ(live.wait(10s), 2);
    const std::string expected = "orvel-host: --box \"zor.solokey | zor.velocurve @x 1\": box 2, \"zor.velocurve @x "
                                 "1\": zor.velocurve: doesn't have attribute \"x\"\nusage: orvel-host live ";
    // Compares the beginning alone, because the usage text goes on after it. Output shorter than
    // that simply compares unequal.
    EXPECT_EQ(live.standard_error().substr(0, expected.size()), expected) << live.standard_error();
    EXPECT_EQ(live.standard_error().find("playing live"), std::string::npos);
    EXPECT_EQ(live.standard_output(), "");
}

TEST_F(LiveJack, APortThatIsNotThereIsNamed) {
    child_program live(ORVEL_HOST_PROGRAM, {"live", "--name", "zor-noport", "--in", "nobody:out"},
                       output_base("zor-noport"));
    EXPECT_EQ(live.wait(10s), 1);
    // The whole of standard error is compared, so a usage text after the message would fail the
    // test.
    EXPECT_EQ(live.standard_error(), "orvel-host: --in: no JACK port \"nobody:out\"\n");
}

TEST_F(LiveJack, WithoutAServerItSaysHowToStartOne) {
    // The child copies the environment when it is spawned, so the name is wrong just around its
    // start, and putting it back does not reach the running child.
    setenv("JACK_DEFAULT_SERVER", "zor-no-such-server", 1);
    child_program live(ORVEL_HOST_PROGRAM, {"live"}, output_base("zor-noserver"));
    setenv("JACK_DEFAULT_SERVER", server_->name().c_str(), 1); // for the child started next
    EXPECT_EQ(live.wait(10s), 1);
    EXPECT_EQ(live.standard_error(),
              "orvel-host: no JACK server: start one, for example `jackd -d dummy`, or your audio setup\n");
}

TEST_F(LiveJack, AServerThatGoesAwayWhilePlayingEndsItWithAnError) {
    // A second server in this process's JACK library is one too many: only the child talks to
    // it, started again until the server answers it.
    jack_server other(JACKD_PROGRAM, "zor-live-gone-" + std::to_string(getpid()), output_base("jackd-gone"));
    // Creating the other server pointed JACK_DEFAULT_SERVER at it. The destructor points it back
    // even when an assertion leaves the test early, so the tests that follow find the suite's
    // server.
    const struct back_to_the_suites_server {
        ~back_to_the_suites_server() { setenv("JACK_DEFAULT_SERVER", server_->name().c_str(), 1); }
    } restore;
    std::unique_ptr<child_program> live;
    // Each try starts a new process and gives it half a second to report that it plays; a failed
    // one is killed when the next replaces it. The outer wait allows ten seconds in all.
    ASSERT_TRUE(eventually([&] {
        live = std::make_unique<child_program>(
            ORVEL_HOST_PROGRAM, std::vector<std::string>{"live", "--name", "zor-gone"}, output_base("zor-gone"));
        return eventually([&] { return live->standard_error().find("playing live") != std::string::npos; }, 500ms);
    })) << live->standard_error()
        << other.output();
    // Returns once the server has ended or its ten seconds are up, so the wait below times live's
    // reaction and not the server's shutdown.
    other.stop();
    EXPECT_EQ(live->wait(10s), 1);
    EXPECT_NE(live->standard_error().find("orvel-host: the JACK server went away"), std::string::npos)
        << live->standard_error();
}

TEST_F(LiveJack, JackMidiseqPlaysThroughItIntoJackMidiDumpMonoAndWhole) {
    // A half-second loop of C, C, C, D at 48 kHz, each note overlapping the next.
    if (*JACK_CLIENTS_MISSING)
        GTEST_SKIP() << JACK_CLIENTS_MISSING;
    // The loop is 24000 frames, half a second. Notes start every 6000 frames and last 7000, so
    // each overlaps the next by 1000; the last ends at 25000, which is 1000 into the following
    // loop.
    child_program sequencer(
        JACK_MIDISEQ_PROGRAM,
        {"zor-seq", "24000", "0", "60", "7000", "6000", "60", "7000", "12000", "60", "7000", "18000", "62", "7000"},
        output_base("jack_midiseq"));
    child_program dump(JACK_MIDI_DUMP_PROGRAM, {"zor-dump"}, output_base("jack_midi_dump"));
    // Live exits with an error when a named port does not exist, so both programs must have
    // registered theirs before it starts.
    ASSERT_TRUE(eventually([] {
        jack_status_t status{};
        jack_client_t* c = jack_client_open("zor-look", JackNoStartServer, &status);
        const bool there = jack_port_by_name(c, "zor-seq:out") && jack_port_by_name(c, "zor-dump:input");
        jack_client_close(c);
        return there;
    }));
    child_program live(ORVEL_HOST_PROGRAM,
                       {"live", "--name", "zor-mid", "--in", "zor-seq:out", "--out", "zor-dump:input"},
                       output_base("zor-mid"));
    std::this_thread::sleep_for(3s); // six loops: enough for three even on a loaded machine
    // Live stops first and the dump a moment later, so that the closing note-offs still reach the
    // dump and get printed.
    live.signal(SIGINT);
    EXPECT_EQ(live.wait(10s), 0) << live.standard_error();
    std::this_thread::sleep_for(100ms);
    dump.signal(SIGTERM);
    // Waits for the dump's end before its file is read, as output it still buffers is written when
    // it exits.
    dump.wait(5s);

    // Mono: a note starts only when none sounds; whole: every note ends.
    // Each line: "FRAME: STATUS NOTE VELOCITY description", in hexadecimal.
    const std::regex event(R"(\d+: ([89])0 ([0-9a-f]{2}) )");
    // The pattern takes notes on the first channel alone: "90 3c" is a strike of note 60, "80 3c"
    // its release. Other messages, such as All Notes Off, do not match.
    const std::string text = dump.standard_output();
    int sounding = 0, note_ons = 0;
    for (std::sregex_iterator i(text.begin(), text.end(), event), end; i != end; ++i) {
        if ((*i)[1] == "9") {
            // The count must be 0 before each strike, so the release of the old note has to be
            // printed ahead of the new note, although the sequencer overlaps them.
            EXPECT_EQ(sounding, 0) << text;
            ++sounding;
            ++note_ons;
        } else {
            --sounding;
        }
    }
    EXPECT_EQ(sounding, 0) << text;
    // Eight strikes are two loops of four notes, far below the 24 that three seconds could hold,
    // and they rule out passing on an empty dump.
    EXPECT_GE(note_ons, 8) << text;
}

} // namespace
} // namespace zor::testing
