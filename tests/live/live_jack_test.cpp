// orvel-host live against a real JACK server of the test's own: the project's sender and
// receiver on either side of it, Debian's jack_midiseq and jack_midi_dump, and the ways it
// must fail clearly.

#include "jack_test_support.h"

#include "midi/smf.h"
#include "render.h"

#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace zor::testing {
namespace {

using namespace std::chrono_literals;
using planned = test_client::planned;

std::string output_base(const std::string& what) {
    return std::string(LIVE_TEST_WORK_DIR) + "/" + what;
}

class LiveJack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (*JACKD_MISSING)
            return;
        server_ = new jack_server(JACKD_PROGRAM, "zor-live-test-" + std::to_string(getpid()), output_base("jackd"));
        ASSERT_TRUE(server_->answers(10s)) << "the dummy JACK server did not answer";
        orvel_host::start();
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        orvel_host::reset();
    }

    void SetUp() override {
        if (*JACKD_MISSING)
            GTEST_SKIP() << JACKD_MISSING;
        sender_.emplace("zor-sender", test_client::role::sender);
        receiver_.emplace("zor-receiver", test_client::role::receiver);
    }

    // orvel-host live between the test's sender and receiver, once its ports are connected.
    std::unique_ptr<child_program> start_live(const std::string& name, std::vector<std::string> args = {}) {
        std::vector<std::string> all{"live", "--name", name, "--in", sender_->port(), "--out", receiver_->port()};
        all.insert(all.end(), args.begin(), args.end());
        auto live = std::make_unique<child_program>(ORVEL_HOST_PROGRAM, all, output_base(name));
        EXPECT_TRUE(eventually([&] { return sender_->connected() && receiver_->connected(); }))
            << live->standard_error();
        return live;
    }

    static inline jack_server* server_ = nullptr;
    std::optional<test_client> sender_;
    std::optional<test_client> receiver_;
};

// The file render reads for the same input: the sent events at their stamps from the first.
orvel_runner::midi::smf_file as_file(const std::vector<stamped_event>& sent, std::uint64_t base) {
    orvel_runner::midi::smf_file file{0, 96, {{{}, 0}}};
    for (const stamped_event& e : sent)
        file.tracks[0].events.push_back({e.stamp - base, e.bytes[0], 0, {e.bytes.begin() + 1, e.bytes.end()}});
    file.tracks[0].end_tick = file.tracks[0].events.back().tick;
    return file;
}

std::vector<stamped_event> from_file(const orvel_runner::midi::smf_file& file, std::uint64_t base) {
    std::vector<stamped_event> events;
    for (const orvel_runner::midi::smf_event& e : file.tracks[0].events) {
        std::vector<std::uint8_t> bytes{e.status};
        bytes.insert(bytes.end(), e.data.begin(), e.data.end());
        events.push_back({e.tick + base, bytes});
    }
    return events;
}

std::string text_of(const std::vector<stamped_event>& events) {
    std::ostringstream text;
    for (const stamped_event& e : events) {
        text << e.stamp << ':';
        for (const std::uint8_t b : e.bytes)
            text << ' ' << std::hex << int{b} << std::dec;
        text << '\n';
    }
    return text.str();
}

TEST_F(LiveJack, NoteEventsComeBackAsRenderGivesThemInTheSameCycle) {
    const std::string box = "zor.solokey @legatomode 1";
    auto live = start_live("zor-e2e", {"--box", box, "--channel", "1", "--channel", "2"});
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
    const std::uint64_t base = sent.front().stamp;
    const orvel_runner::render_result rendered =
        orvel_runner::render_channels(as_file(sent, base), orvel_runner::read_box_text(box), {0, 1});
    const std::vector<stamped_event> expected = from_file(rendered.file, base);
    ASSERT_TRUE(eventually([&] { return receiver_->events().size() >= expected.size(); }))
        << text_of(receiver_->events());
    // Equal stamps: what an event causes leaves at the frame it came in at, 0 frames added.
    EXPECT_EQ(text_of(receiver_->events()), text_of(expected));

    live->write_line("quit");
    EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
}

TEST_F(LiveJack, SettingsChangeFromStandardInputAndStoppingEndsTheSoundingNote) {
    auto live = start_live("zor-settings", {"--channel", "1"});
    live->write_line("send ch1 0 priority 1");
    live->write_line("get ch1 priority");
    ASSERT_TRUE(eventually([&] { return live->standard_output().find("attr ch1 priority 1") != std::string::npos; }))
        << live->standard_output() << live->standard_error();
    // Low-note priority: the higher note struck over 60 does not sound.
    sender_->send({{0, 0, {0x90, 60, 100}}, {0, 50, {0x90, 64, 100}}});
    ASSERT_TRUE(eventually([&] { return sender_->sent_all(); }));
    ASSERT_TRUE(eventually([&] { return receiver_->events().size() >= 1; }));
    live->signal(SIGTERM);
    EXPECT_EQ(live->wait(10s), 0) << live->standard_error();
    std::vector<std::vector<std::uint8_t>> received;
    for (const stamped_event& e : receiver_->events())
        received.push_back(e.bytes);
    EXPECT_EQ(received, (std::vector<std::vector<std::uint8_t>>{{0x90, 60, 100}, {0x80, 60, 0}}));
}

TEST_F(LiveJack, APortThatIsNotThereIsNamed) {
    child_program live(ORVEL_HOST_PROGRAM, {"live", "--name", "zor-noport", "--in", "nobody:out"},
                       output_base("zor-noport"));
    EXPECT_EQ(live.wait(10s), 1);
    EXPECT_EQ(live.standard_error(), "orvel-host: --in: no JACK port \"nobody:out\"\n");
}

TEST_F(LiveJack, WithoutAServerItSaysHowToStartOne) {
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
    const struct back_to_the_suites_server {
        ~back_to_the_suites_server() { setenv("JACK_DEFAULT_SERVER", server_->name().c_str(), 1); }
    } restore;
    std::unique_ptr<child_program> live;
    ASSERT_TRUE(eventually([&] {
        live = std::make_unique<child_program>(
            ORVEL_HOST_PROGRAM, std::vector<std::string>{"live", "--name", "zor-gone"}, output_base("zor-gone"));
        return eventually([&] { return live->standard_error().find("playing live") != std::string::npos; }, 500ms);
    })) << live->standard_error();
    other.stop();
    EXPECT_EQ(live->wait(10s), 1);
    EXPECT_NE(live->standard_error().find("orvel-host: the JACK server went away"), std::string::npos)
        << live->standard_error();
}

TEST_F(LiveJack, JackMidiseqPlaysThroughItIntoJackMidiDumpMonoAndWhole) {
    // A half-second loop of C, C, C, D at 48 kHz, each note overlapping the next.
    if (*JACK_CLIENTS_MISSING)
        GTEST_SKIP() << JACK_CLIENTS_MISSING;
    child_program sequencer(
        JACK_MIDISEQ_PROGRAM,
        {"zor-seq", "24000", "0", "60", "7000", "6000", "60", "7000", "12000", "60", "7000", "18000", "62", "7000"},
        output_base("jack_midiseq"));
    child_program dump(JACK_MIDI_DUMP_PROGRAM, {"zor-dump"}, output_base("jack_midi_dump"));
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
    std::this_thread::sleep_for(1500ms); // three loops
    live.signal(SIGINT);
    EXPECT_EQ(live.wait(10s), 0) << live.standard_error();
    std::this_thread::sleep_for(100ms);
    dump.signal(SIGTERM);
    dump.wait(5s);

    // Mono: a note starts only when none sounds; whole: every note ends.
    // Each line: "FRAME: STATUS NOTE VELOCITY description", in hexadecimal.
    const std::regex event(R"(\d+: ([89])0 ([0-9a-f]{2}) )");
    const std::string text = dump.standard_output();
    int sounding = 0, note_ons = 0;
    for (std::sregex_iterator i(text.begin(), text.end(), event), end; i != end; ++i) {
        if ((*i)[1] == "9") {
            EXPECT_EQ(sounding, 0) << text;
            ++sounding;
            ++note_ons;
        } else {
            --sounding;
        }
    }
    EXPECT_EQ(sounding, 0) << text;
    EXPECT_GE(note_ons, 8) << text;
}

} // namespace
} // namespace zor::testing
