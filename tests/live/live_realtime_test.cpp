// The audio thread of orvel-host live waits on nothing: run under the process-thread probe
// (process_thread_probe.cpp, preloaded into the child alone) against a JACK server of the test's
// own, a chain (its velocities and note numbers through later boxes) plays chords struck over
// each other, a key struck twice with one release, All Notes Off, the sustain pedal and script
// lines typed while it plays; the probe's report must show no allocation and no write in the
// process callback, at most one mutex locked there (the box's own), and no lock of that mutex by
// another thread while live runs. A first test runs the probe on a client that does each of
// those things once, so a clean report means something.

#include "jack_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace zor::testing {
namespace {

using namespace std::chrono_literals;
using planned = test_client::planned;

// The probe's report: "NAME COUNT" lines, then (with ZOR_PROBE_WHERE) where the calls came from.
class probe_report {
public:
    explicit probe_report(const std::string& file) {
        std::ifstream in(file);
        std::stringstream whole;
        whole << in.rdbuf();
        text_ = whole.str();
        std::istringstream lines(text_);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name;
            long value = 0;
            if (words >> name >> value && words.eof())
                counts_[name] = value;
        }
    }
    // -1 when the report has no such line.
    long operator[](const std::string& name) const {
        const auto found = counts_.find(name);
        return found == counts_.end() ? -1 : found->second;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::map<std::string, long> counts_;
};

// The environment that runs a child under the probe, reporting to `report`.
std::vector<std::string> under_probe(const std::string& report) {
    std::remove(report.c_str());
    return {std::string("LD_PRELOAD=") + PROCESS_THREAD_PROBE, "ZOR_PROBE_REPORT=" + report, "ZOR_PROBE_WHERE=1"};
}

class ProcessThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (*JACKD_MISSING)
            return;
        server_ = new jack_server(JACKD_PROGRAM, "zor-realtime-test-" + std::to_string(getpid()), output_base("jackd"));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (*JACKD_MISSING)
            GTEST_SKIP() << JACKD_MISSING;
        ASSERT_TRUE(server_->answers(10s)) << "the dummy JACK server did not start:\n" << server_->output();
    }

    static inline jack_server* server_ = nullptr;
};

TEST_F(ProcessThread, TheProbeCountsEachCallOfTheCallbackAndEachLockOfItsMutexElsewhere) {
    const std::string report_file = output_base("probe-self-check.report");
    child_program check(PROBE_SELF_CHECK_PROGRAM, {}, output_base("probe-self-check"), under_probe(report_file));
    ASSERT_EQ(check.wait(30s), 0) << check.standard_error();
    const probe_report report(report_file);
    EXPECT_GT(report["callbacks"], 0);
    const std::map<std::string, long> expected{
        {"unwatched_callbacks", 0}, {"malloc", 2}, {"calloc", 1}, {"realloc", 1},     {"free", 4},
        {"aligned_alloc", 1},       {"write", 1},  {"stdio", 1},  {"mutex_locks", 2}, {"distinct_mutexes", 1},
        {"other_thread_locks", 1}};
    for (const auto& [name, count] : expected)
        EXPECT_EQ(report[name], count) << name;
    // Where they came from, down to the line.
    EXPECT_NE(report.text().find("where calloc 1\n"), std::string::npos);
    EXPECT_NE(report.text().find("probe_self_check.cpp:"), std::string::npos);
    if (HasFailure())
        std::cerr << "The probe's report:\n" << report.text();
}

TEST_F(ProcessThread, LivePlaysAChainWithoutAllocatingWritingOrWaiting) {
    test_client sender("zor-sender", test_client::role::sender);
    test_client receiver("zor-receiver", test_client::role::receiver);
    const std::string report_file = output_base("live-realtime.report");
    child_program live(ORVEL_HOST_PROGRAM,
                       {"live", "--name", "zor-realtime", "--in", sender.port(), "--out", receiver.port(), "--channel",
                        "1", "--box",
                        "zor.solokey @priority 1 | zor.velocurve @curve 0.5 | note:zor.transpose @semitones 12"},
                       output_base("zor-realtime"), under_probe(report_file));
    ASSERT_TRUE(eventually([&] { return sender.connected() && receiver.connected(); })) << live.standard_error();

    sender.send({// Two chords, the second struck over the first, then both released.
                 {0, 0, {0x90, 60, 100}},
                 {0, 10, {0x90, 64, 90}},
                 {0, 20, {0x90, 67, 30}},
                 {1, 0, {0x90, 62, 70}},
                 {1, 5, {0x90, 65, 20}},
                 {1, 100, {0x80, 60, 0}},
                 {1, 110, {0x80, 64, 0}},
                 {1, 120, {0x80, 67, 0}},
                 {2, 0, {0x80, 62, 0}},
                 {2, 10, {0x80, 65, 0}},
                 // A key struck twice, released once.
                 {3, 0, {0x90, 62, 100}},
                 {3, 50, {0x90, 62, 90}},
                 {3, 100, {0x80, 62, 0}},
                 // All Notes Off with two keys down, then a note and the late releases.
                 {4, 0, {0x90, 60, 100}},
                 {4, 10, {0x90, 64, 100}},
                 {4, 50, {0xB0, 123, 0}},
                 {5, 0, {0x90, 67, 100}},
                 {5, 100, {0x80, 67, 0}},
                 {5, 110, {0x80, 60, 0}},
                 {5, 120, {0x80, 64, 0}},
                 // Notes under the sustain pedal.
                 {6, 0, {0xB0, 64, 127}},
                 {6, 10, {0x90, 60, 100}},
                 {6, 50, {0x80, 60, 0}},
                 {6, 100, {0x90, 64, 80}},
                 {7, 0, {0x90, 67, 80}},
                 {7, 50, {0x80, 64, 0}},
                 {7, 100, {0x80, 67, 0}},
                 {8, 0, {0xB0, 64, 0}}});
    ASSERT_TRUE(eventually([&] { return sender.sent_all(); }));

    // Script lines typed while a line of notes plays, about half a second long.
    std::vector<planned> line;
    for (unsigned k = 0; k < 20; ++k) {
        const auto note = static_cast<std::uint8_t>(60 + k % 12);
        line.push_back({6 * k, 0, {0x90, note, 100}});
        line.push_back({6 * k + 3, 0, {0x80, note, 0}});
    }
    sender.send(line);
    for (const char* typed : {"send ch1 0 list 60 100", "send ch1 0 clear", "send ch1 1 int 90", "send ch1 0 int 64",
                              "send ch1 0 priority 2", "send ch1.3 0 semitones -5"})
        live.write_line(typed);
    ASSERT_TRUE(eventually([&] { return sender.sent_all(); }));
    live.write_line("get ch1 priority");
    ASSERT_TRUE(eventually([&] { return live.standard_output().find("attr ch1 priority 2") != std::string::npos; }))
        << live.standard_output() << live.standard_error();
    live.write_line("quit");
    ASSERT_EQ(live.wait(30s), 0) << live.standard_error();

    const std::vector<stamped_event> received = receiver.events();
    EXPECT_TRUE(std::any_of(received.begin(), received.end(), [](const stamped_event& e) {
        return e.bytes[0] == 0x90;
    })) << "no note came back";
    const probe_report report(report_file);
    EXPECT_GT(report["callbacks"], 0);
    EXPECT_EQ(report["unwatched_callbacks"], 0);
    for (const char* name : {"malloc", "calloc", "realloc", "free", "aligned_alloc", "write", "stdio"})
        EXPECT_EQ(report[name], 0) << name;
    EXPECT_LE(report["distinct_mutexes"], 1);
    EXPECT_EQ(report["other_thread_locks"], 0);
    if (HasFailure())
        std::cerr << "The probe's report:\n" << report.text();
}

} // namespace
} // namespace zor::testing
