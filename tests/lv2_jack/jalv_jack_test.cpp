// zor.solokey's LV2 bundle in Debian's jalv on a JACK server of the test's own: Debian's
// jack_midiseq through it into jack_midi_dump, and the project's sender and receiver on either
// side of it. Each output is held against what `orvel-host render` gives for the same events,
// frame for frame.

#include "jack_test_support.h"
#include "stamped_render.h"

#include "plugin_ports.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace zor::testing {
namespace {

using namespace std::chrono_literals;
using planned = test_client::planned;

// A client of the test's own that finds ports and connects them, as a patchbay does.
class patchbay {
public:
    patchbay() {
        jack_status_t status{};
        client_ = jack_client_open("zor-patchbay", JackNoStartServer, &status);
        if (!client_)
            throw std::runtime_error("cannot open the patchbay's JACK client");
    }
    ~patchbay() { jack_client_close(client_); }
    patchbay(const patchbay&) = delete;
    patchbay& operator=(const patchbay&) = delete;

    bool has(const std::string& port) const { return jack_port_by_name(client_, port.c_str()) != nullptr; }
    // A client's ports connect once it is active, a moment after they are there.
    bool connect(const std::string& from, const std::string& to) {
        return eventually([&] { return jack_connect(client_, from.c_str(), to.c_str()) == 0; });
    }

private:
    jack_client_t* client_ = nullptr;
};

class JalvJack : public ::testing::Test {
protected:
    // Why the tests cannot run in this build or on this machine, or nothing.
    static std::string why_not() {
        for (const char* reason : {JACKD_MISSING, JALV_MISSING, JALV_CANNOT_RUN})
            if (*reason)
                return reason;
        return {};
    }

    static void SetUpTestSuite() {
        if (!why_not().empty())
            return;
        server_ = new render_jack_server(JACKD_PROGRAM, "zor-jalv-test-" + std::to_string(getpid()), ZOR_EXTERNALS_DIR);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!why_not().empty())
            GTEST_SKIP() << why_not();
        ASSERT_TRUE(server_->answers(10s)) << "the dummy JACK server did not start:\n" << server_->output();
        patchbay_.emplace();
    }

    // jalv hosting the plug-in as the client `name`, its controls set as "SYMBOL=VALUE",
    // once its MIDI ports are there.
    std::unique_ptr<child_program> start_jalv(const std::string& name, const std::vector<std::string>& controls) {
        std::vector<std::string> args{"-x", "-n", name};
        for (const std::string& control : controls) {
            args.push_back("-c");
            args.push_back(control);
        }
        args.emplace_back(lv2::plugin_uri);
        std::vector<std::string> environment{std::string("LV2_PATH=") + LV2_BUNDLES_DIR};
        if (*JALV_PRELOAD) {
            // jalv is no sanitized program: the runtime of the plug-in's sanitizers goes first.
            // Its leaks, and those of the libraries it reads the bundle with, are no concern of
            // the plug-in's, whose own the lilv host's tests look for.
            const char* options = std::getenv("ASAN_OPTIONS");
            environment.push_back(std::string("LD_PRELOAD=") + JALV_PRELOAD);
            environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
        }
        auto jalv = std::make_unique<child_program>(JALV_PROGRAM, args, output_base(name), environment);
        EXPECT_TRUE(eventually([&] { return patchbay_->has(name + ":midi_in") && patchbay_->has(name + ":midi_out"); }))
            << jalv->standard_output() << jalv->standard_error();
        return jalv;
    }

    static void stop(child_program& jalv) {
        jalv.signal(SIGTERM);
        EXPECT_EQ(jalv.wait(10s), 0) << jalv.standard_output() << jalv.standard_error();
    }

    static inline render_jack_server* server_ = nullptr;
    std::optional<patchbay> patchbay_;
};

// jack_midi_dump's lines, "FRAME: BYTES description", read back as events (-a: frames counted
// from its start).
std::vector<stamped_event> read_dump(const std::string& text) {
    static const std::regex line(R"(^\s*(\d+):((?: [0-9a-f]{2})+)\s)");
    std::vector<stamped_event> events;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, line))
            continue;
        stamped_event e{std::stoull(m[1]), {}};
        std::istringstream bytes(m[2]);
        for (unsigned byte = 0; bytes >> std::hex >> byte;)
            e.bytes.push_back(static_cast<std::uint8_t>(byte));
        events.push_back(e);
    }
    return events;
}

// One line: a note starts only when none sounds, and each note-off ends the one that does.
::testing::AssertionResult one_line(const std::vector<stamped_event>& events) {
    int sounding = -1;
    for (const stamped_event& e : events) {
        const int type = e.bytes[0] & 0xF0;
        if (type == 0x90 && e.bytes[2] > 0) {
            if (sounding >= 0)
                return ::testing::AssertionFailure()
                       << "at " << e.stamp << " note " << int{e.bytes[1]} << " starts over " << sounding;
            sounding = e.bytes[1];
        } else if (type == 0x80 || type == 0x90) {
            if (sounding != e.bytes[1])
                return ::testing::AssertionFailure()
                       << "at " << e.stamp << " a note-off of " << int{e.bytes[1]} << ", which does not sound";
            sounding = -1;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(JalvJack, JackMidiseqThroughJalvIntoJackMidiDumpPlaysEveryPressOfARepeatedNoteAsRenderDoes) {
    if (*JACK_CLIENTS_MISSING)
        GTEST_SKIP() << JACK_CLIENTS_MISSING;
    // A half-second loop: 48 held, and 60 pressed three times over it; nothing held at its end.
    struct loop_note {
        std::uint32_t start;
        std::uint8_t note;
        std::uint32_t length;
    };
    constexpr std::uint64_t loop = 24000;
    constexpr loop_note notes[] = {{0, 48, 20000}, {2000, 60, 3000}, {8000, 60, 3000}, {14000, 60, 3000}};
    std::vector<std::string> sequence{"zor-seq", std::to_string(loop)};
    for (const loop_note& n : notes)
        for (const std::uint32_t value : {n.start, std::uint32_t{n.note}, n.length})
            sequence.push_back(std::to_string(value));

    // What render makes of three loops, as jack_midiseq plays them (velocity 64, on and off).
    constexpr std::uint64_t loops = 3;
    std::vector<stamped_event> played;
    for (std::uint64_t i = 0; i < loops; ++i)
        for (const loop_note& n : notes) {
            played.push_back({i * loop + n.start, {0x90, n.note, 64}});
            played.push_back({i * loop + n.start + n.length, {0x80, n.note, 64}});
        }
    std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) { return a.stamp < b.stamp; });
    const orvel_runner::render_result rendered =
        orvel_runner::render_channels(as_file(played, 0), orvel_runner::read_box_text("zor.solokey"), {0});
    const std::size_t per_loop = rendered.file.tracks[0].events.size() / loops;

    child_program sequencer(JACK_MIDISEQ_PROGRAM, sequence, output_base("jack_midiseq"));
    child_program dump(JACK_MIDI_DUMP_PROGRAM, {"-a", "zor-dump"}, output_base("jack_midi_dump"));
    auto jalv = start_jalv("zor-jalv-seq", {});
    // The receiver only tells when enough has been played.
    test_client watch("zor-watch", test_client::role::receiver);
    ASSERT_TRUE(eventually([&] { return patchbay_->has("zor-seq:out") && patchbay_->has("zor-dump:input"); }));
    ASSERT_TRUE(patchbay_->connect("zor-jalv-seq:midi_out", "zor-dump:input")) << jalv->standard_error();
    ASSERT_TRUE(patchbay_->connect("zor-jalv-seq:midi_out", watch.port())) << jalv->standard_error();
    ASSERT_TRUE(patchbay_->connect("zor-seq:out", "zor-jalv-seq:midi_in")) << jalv->standard_error();
    // Six loops' worth: the first may be cut, three whole ones follow, and the next one's start.
    ASSERT_TRUE(eventually([&] { return watch.events().size() >= 6 * per_loop; }, 30s))
        << text_of(watch.events()) << jalv->standard_error();
    sequencer.signal(SIGTERM);
    ASSERT_TRUE(sequencer.wait(10s).has_value());
    stop(*jalv);
    dump.signal(SIGTERM);
    ASSERT_TRUE(dump.wait(10s).has_value());

    // A loop starts where 48 starts alone: when the voice takes it back, it does so at the frame
    // the press over it ends.
    const std::vector<stamped_event> heard = read_dump(dump.standard_output());
    const auto alone_at = [&](std::size_t i) {
        return (i == 0 || heard[i - 1].stamp != heard[i].stamp) &&
               (i + 1 == heard.size() || heard[i + 1].stamp != heard[i].stamp);
    };
    std::size_t first = 0;
    while (first < heard.size() && !(heard[first].bytes == std::vector<std::uint8_t>{0x90, 48, 64} && alone_at(first)))
        ++first;
    ASSERT_LT(first, heard.size()) << dump.standard_output();
    const std::uint64_t start = heard[first].stamp;
    std::vector<stamped_event> window;
    for (auto e = heard.begin() + static_cast<std::ptrdiff_t>(first);
         e != heard.end() && e->stamp < start + loops * loop; ++e)
        window.push_back(*e);
    ASSERT_GE(heard.back().stamp, start + loops * loop) << "the dump ends before the third loop does\n"
                                                        << dump.standard_output();

    EXPECT_EQ(text_of(window), text_of(from_file(rendered.file, start)));
    EXPECT_TRUE(one_line(window)) << text_of(window);
    const auto presses = std::count_if(window.begin(), window.end(), [](const stamped_event& e) {
        return e.bytes[0] == 0x90 && e.bytes[1] == 60 && e.bytes[2] > 0;
    });
    EXPECT_EQ(presses, 3 * loops) << text_of(window);
}

TEST_F(JalvJack, TheProjectsSenderAndReceiverThroughJalvShowNoFrameAddedAndWhatRenderGives) {
    // A repeated note over a held one, a chord under the pedal, other messages, a panic, in the
    // cycles after the connections are made; nothing sounds at the end (where render would end
    // it, and jalv cannot).
    const std::vector<planned> plan{
        // channel 1: 48 held, 60 pressed three times over it
        {0, 0, {0x90, 48, 100}},
        {0, 10, {0x90, 60, 90}},
        {0, 20, {0x80, 60, 0}},
        {0, 30, {0x90, 60, 80}},
        {0, 40, {0x80, 60, 0}},
        {1, 0, {0x90, 60, 70}},
        // channel 2: a chord struck at one frame, released under the pedal, then a key while it is down
        {1, 5, {0x91, 60, 100}},
        {1, 5, {0x91, 64, 90}},
        {1, 5, {0x91, 67, 80}},
        {1, 50, {0xB1, 64, 127}},
        {1, 60, {0x81, 67, 0}},
        {1, 70, {0x81, 64, 0}},
        {1, 80, {0x81, 60, 0}},
        {2, 0, {0xE1, 0, 64}},
        {2, 10, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {2, 20, {0x91, 62, 100}},
        {2, 30, {0xB1, 64, 0}},
        {2, 40, {0x81, 62, 0}},
        {3, 0, {0x80, 60, 0}},
        {3, 10, {0x80, 48, 0}},
        // channel 3: a key never released, and All Notes Off
        {3, 20, {0x92, 50, 70}},
        {3, 30, {0xB2, 123, 0}},
    };
    struct setting {
        const char* what;
        std::vector<std::string> controls; // jalv's
        const char* box;                   // render's, with the channels it renders
        std::vector<int> channels;
    };
    const setting settings[] = {
        {"the defaults: every channel, no overlap, last-note priority", {}, "zor.solokey", {}},
        {"channel 2 alone, overlapping, high-note priority; the others pass",
         {"legatomode=1", "priority=2", "channel=2"},
         "zor.solokey @legatomode 1 @priority 2",
         {1}},
    };
    int run = 0;
    for (const setting& s : settings) {
        SCOPED_TRACE(s.what);
        test_client sender("zor-sender", test_client::role::sender);
        test_client receiver("zor-receiver", test_client::role::receiver);
        const std::string name = "zor-jalv-" + std::to_string(run++);
        auto jalv = start_jalv(name, s.controls);
        ASSERT_TRUE(patchbay_->connect(sender.port(), name + ":midi_in")) << jalv->standard_error();
        ASSERT_TRUE(patchbay_->connect(name + ":midi_out", receiver.port())) << jalv->standard_error();
        ASSERT_TRUE(eventually([&] { return sender.connected() && receiver.connected(); })) << jalv->standard_error();
        sender.send(plan);
        ASSERT_TRUE(eventually([&] { return sender.sent_all(); }));
        const std::vector<stamped_event> sent = sender.events();
        ASSERT_EQ(sent.size(), plan.size());
        const std::uint64_t base = sent.front().stamp;
        const orvel_runner::render_result rendered =
            orvel_runner::render_channels(as_file(sent, base), orvel_runner::read_box_text(s.box), s.channels);
        const std::vector<stamped_event> expected = from_file(rendered.file, base);
        ASSERT_TRUE(eventually([&] { return receiver.events().size() >= expected.size(); }))
            << text_of(receiver.events()) << jalv->standard_error();
        stop(*jalv);
        // Equal stamps: each event leaves at the frame it came in at, and nothing more comes.
        EXPECT_EQ(text_of(receiver.events()), text_of(expected));
    }
}

} // namespace
} // namespace zor::testing
