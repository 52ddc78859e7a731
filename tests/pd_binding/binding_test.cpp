// The Pd binding without Pd: zor.solokey, zor.velocurve and a probe class registered through
// the adapter as Pd loads an external, then made, played and deleted through the bridge that
// plays Pd's part (kelm/pd/no_host.h), as Pd's object and message boxes would.

#include "probe.h"

#include "kelm/pd/host_side.h"
#include "kelm/pd/no_host.h"
#include "kelm/wrapper/kelmwrap.h"
#include "kelm/wrapper/registration.h"
#include "solokey.h"
#include "velocurve.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qnw::kelm {
namespace {

namespace no_host = pd::no_host;
using pd_probes::pd_probe;

// The tests make these boxes as zor.solokey, zor.velocurve and kelm.pd.probe, which match the file
// names at the ends of the paths without .cpp, not the C++ names given first.
void register_classes(void* /*host*/) {
    wrap_as_orvel_external<zor::solokey>("solokey", "source/projects/zor.solokey/zor.solokey.cpp", nullptr);
    wrap_as_orvel_external<zor::velocurve>("velocurve", "source/projects/zor.velocurve/zor.velocurve.cpp", nullptr);
    wrap_as_orvel_external<pd_probe>("pd_probe", "tests/pd_binding/kelm.pd.probe.cpp", nullptr);
}

// What a box sent, one "OUTLET: MESSAGE" each; what the console showed, one "error: TEXT" or
// "post: TEXT" each.
std::vector<std::string> sent() {
    // Taking empties the record, so each call gives what was sent since the one before, and a test
    // can check its messages in stages.
    std::vector<std::string> lines;
    for (const no_host::sent_message& m : no_host::take_sent())
        lines.push_back(std::to_string(m.outlet) + ": " + m.text);
    return lines;
}

// Leaves out which box a line came from; tests that check that take the lines from no_host
// themselves.
std::vector<std::string> console() {
    std::vector<std::string> lines;
    for (const no_host::console_line& line : no_host::take_console())
        lines.push_back((line.error ? "error: " : "post: ") + line.text);
    return lines;
}

using lines = std::vector<std::string>;

class PdBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const lines shown_at_load = [] {
            // The local static makes this run once in a process, even when GoogleTest repeats the
            // suite, and keeps the lines of that first load for load_console.
            pd::load_external(&register_classes);
            return console();
        }();
        load_console = shown_at_load;
    }

    void SetUp() override {
        // Drops what earlier work left in the two records, so a test's expectations cover its own
        // messages.
        no_host::take_sent();
        no_host::take_console();
    }

    void TearDown() override {
        // The boxes go first and the clocks run after them, so that work still waiting at the end
        // does not reach the next test.
        for (pd::box* b : made_)
            no_host::remove(b);
        no_host::run_clocks();
    }

    // A refused creation gives null, which is handed to the test but not noted in made_, as there
    // is nothing to remove at the end.
    pd::box* make(const std::string& text) {
        pd::box* b = no_host::make(text);
        if (b)
            made_.push_back(b);
        return b;
    }

    void remove(pd::box* b) {
        // The box is struck off the list first so that TearDown does not remove it a second time.
        // It must have come from make and still be listed, because erasing at the end of a vector
        // is undefined.
        made_.erase(std::find(made_.begin(), made_.end(), b));
        no_host::remove(b);
    }

    static inline lines load_console;

private:
    std::vector<pd::box*> made_;
};

TEST_F(PdBinding, LoadingRegistersEveryClassAndShowsNothing) {
    // SetUp has emptied the console by now, so the lines shown at loading are read from the copy
    // the suite kept.
    EXPECT_EQ(load_console, lines{});
    struct shape {
        const char* text;
        std::size_t inlets;
        std::size_t outlets; // the attribute outlet included
    };
    for (const shape& expected :
         {shape{"zor.solokey", 2, 3}, shape{"zor.velocurve", 1, 2}, shape{"kelm.pd.probe", 2, 3}}) {
        pd::box* b = make(expected.text);
        // Stops here without a box, since the counts below need one.
        ASSERT_NE(b, nullptr) << expected.text;
        EXPECT_EQ(no_host::inlet_count(b), expected.inlets) << expected.text;
        EXPECT_EQ(no_host::outlet_count(b), expected.outlets) << expected.text;
    }
    EXPECT_EQ(console(), lines{});
}

TEST_F(PdBinding, NotesLeaveVelocityFirstOnTheirOutlets) {
    pd::box* k = make("zor.solokey");
    // The first two messages make one note, velocity 100 and key 60. The list then releases 60
    // with a velocity of 0 before it plays 64 at 90, and clear releases 64.
    no_host::send(k, 1, "100");
    no_host::send(k, 0, "60");
    no_host::send(k, 0, "list 64 90");
    no_host::send(k, 0, "clear");
    EXPECT_EQ(sent(), (lines{"1: float 100", "0: float 60", "1: float 0", "0: float 60", "1: float 90", "0: float 64",
                             "1: float 0", "0: float 64"}));
}

TEST_F(PdBinding, ANumberArrivesAsTheHostsNumberMessageInTheInletItCameBy) {
    pd::box* probe = make("kelm.pd.probe");
    no_host::send(probe, 0, "2");
    // The probe sends the inlet's number and then the value cast to an integer, which cuts toward
    // zero: 7.9 gives 7 and -7.9 gives -7, not -8. A list of one number comes in as a number too.
    no_host::send(probe, 1, "7.9");
    no_host::send(probe, 1, "-7.9");
    no_host::send(probe, 0, "float 5");
    no_host::send(probe, 0, "list 6");
    EXPECT_EQ(sent(), (lines{"1: float 0", "0: float 2", "1: float 1", "0: float 7", "1: float 1", "0: float -7",
                             "1: float 0", "0: float 5", "1: float 0", "0: float 6"}));

    // A fraction is the host's float message, for a class that has one: the curve rounds it.
    pd::box* curve = make("zor.velocurve");
    no_host::send(curve, 0, "64.7");
    EXPECT_EQ(sent(), lines{"0: float 65"});
}

TEST_F(PdBinding, AttributesAreSetByArgumentsAndMessagesAndAnsweredOnTheRightmostOutlet) {
    pd::box* k = make("zor.solokey @priority 2 @legatomode 1");
    no_host::send(k, 0, "get priority legatomode");
    no_host::send(k, 0, "priority 1");
    // With names, get answers in the order asked, priority first here; alone it answers with both
    // attributes, legatomode first.
    no_host::send(k, 0, "get");
    EXPECT_EQ(sent(), (lines{"2: priority 2", "2: legatomode 1", "2: legatomode 1", "2: priority 1"}));

    // A whole number is the host's integer, any other a float.
    pd::box* curve = make("zor.velocurve @fixed 90.0 @curve 0.5");
    // The label Fixed is taken for its number, which get then shows as 1. In that mode the
    // incoming 30 leaves as the fixed value, 90.
    no_host::send(curve, 0, "mode Fixed");
    no_host::send(curve, 0, "get");
    no_host::send(curve, 0, "30");
    EXPECT_EQ(sent(), (lines{"1: curve 0.5", "1: fixed 90", "1: mode 1", "0: float 90"}));
    EXPECT_EQ(console(), lines{});
}

TEST_F(PdBinding, OutletsAreInDeclarationOrder) {
    pd::box* probe = make("kelm.pd.probe");
    // The probe sends 2 from `second` and then 1 from `first`, so 1 and 0 are their numbers; the
    // attribute outlet comes after both as number 2.
    no_host::send(probe, 0, "both");
    no_host::send(probe, 0, "get level");
    EXPECT_EQ(sent(), (lines{"1: float 2", "0: float 1", "2: level 3"}));
}

TEST_F(PdBinding, ConsoleLinesNameTheirClassAndErrorsTheirBox) {
    struct error_case {
        const char* box_text;
        const char* message;
        const char* error;
    };
    for (const error_case& c : {
             error_case{"zor.solokey", "list 1 2 3", "zor.solokey: list size must be 2"},
             error_case{"zor.solokey", "list", "zor.solokey: empty list"},
             error_case{"zor.solokey", "foo 3", "zor.solokey: no method for 'foo'"},
             error_case{"zor.solokey", "bang", "zor.solokey: no method for 'bang'"},
             error_case{"zor.solokey", "get prio", "zor.solokey: doesn't have attribute \"prio\""},
             error_case{"zor.velocurve", "symbol soft", "zor.velocurve: no method for 'symbol'"},
             error_case{"kelm.pd.probe", "fail", "kelm.pd.probe: failed"},
         }) {
        pd::box* b = make(c.box_text);
        no_host::send(b, 0, c.message);
        // Taken directly rather than through console(), because the box behind the line is checked
        // as well.
        const std::vector<no_host::console_line> shown = no_host::take_console();
        // Exactly one line is asked for, and the test stops otherwise, since front() needs one to
        // exist.
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_TRUE(shown.front().error) << c.message;
        EXPECT_EQ(shown.front().from, b) << c.message;
        EXPECT_EQ(shown.front().text, c.error);
        EXPECT_EQ(sent(), lines{}) << c.message;
    }

    pd::box* probe = make("kelm.pd.probe");
    no_host::send(probe, 0, "poke");
    // The percent sign has to come through unchanged, which it might not if the text were used as
    // a printf format on its way.
    EXPECT_EQ(console(), lines{"post: kelm.pd.probe: poked 100%"});
}

TEST_F(PdBinding, AnUnknownAttributeArgumentIsAnErrorOfTheBoxMadeAllTheSame) {
    // The unknown name stands before the good one, so the answer below also shows that the
    // arguments after an error are still read.
    pd::box* k = make("zor.solokey @prio 2 @priority 1");
    ASSERT_NE(k, nullptr);
    const std::vector<no_host::console_line> shown = no_host::take_console();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, "zor.solokey: doesn't have attribute \"prio\"");
    no_host::send(k, 0, "get priority");
    EXPECT_EQ(sent(), lines{"2: priority 1"});
}

TEST_F(PdBinding, ARefusedCreationSaysWhyAndMakesNoBox) {
    // The count is shared by the probes of the whole process, so the test works from its value at
    // this point.
    const int destroyed = pd_probe::destroyed;
    EXPECT_EQ(make("kelm.pd.probe refuse"), nullptr);
    // The first line is the text the probe threw, under its class's name; the second tells which
    // box text failed.
    EXPECT_EQ(console(),
              (lines{"error: kelm.pd.probe: refused: 100% sure", "error: kelm.pd.probe refuse ... couldn't create"}));
    // A destructor runs only for an object whose construction was completed, so the refusal came
    // after that, and the object was not left behind.
    EXPECT_EQ(pd_probe::destroyed, destroyed + 1);
}

TEST_F(PdBinding, DeletingABoxDestroysItsObject) {
    const int destroyed = pd_probe::destroyed;
    pd::box* probe = make("kelm.pd.probe");
    remove(probe);
    EXPECT_EQ(pd_probe::destroyed, destroyed + 1);
    // Nothing may be waiting after the deletion, since it would run for an object that is gone.
    EXPECT_EQ(no_host::run_clocks(), 0u);
}

TEST_F(PdBinding, ASettingFromAnotherThreadIsAppliedAtPdsNextTurn) {
    pd::box* b = make("kelm.pd.probe");
    // Leads from the box to the C++ object behind it, so that the attribute can be set without a
    // message.
    auto* record = static_cast<pd::box_data*>(no_host::host_of(b))->record;
    pd_probe& probe = record_of<pd_probe>(record)->object();

    no_host::send(b, 0, "level 5"); // on Pd's thread: at once
    // The join makes sure the setting has been made before the next reading. That reading still
    // gives 5, so it is the change that waits for the clocks, not the thread that is late.
    std::thread{[&] { probe.level.set(atoms{atom{7}}, false, false); }}.join();
    no_host::send(b, 0, "get level");
    EXPECT_EQ(no_host::run_clocks(), 1u);
    no_host::send(b, 0, "get level");
    EXPECT_EQ(sent(), (lines{"2: level 5", "2: level 7"}));
}

TEST(PdQelems, SetsBeforeATurnRunOnceAndAFreedQelemNeverRuns) {
    static int runs = 0;
    const auto count_run = [](void*) { ++runs; };
    // The plus sign turns the lambda into a plain function pointer, which the cast needs. That
    // works only without captures, so the counter is static.
    orvel::t_qelem* q = orvel::qelem_new(nullptr, reinterpret_cast<orvel::method>(+count_run));
    orvel::qelem_set(q);
    std::thread{[q] { orvel::qelem_set(q); }}.join();
    EXPECT_EQ(runs, 0);
    // The two settings, one of them from another thread, come to a single run.
    EXPECT_EQ(no_host::run_clocks(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(no_host::run_clocks(), 0u);

    orvel::qelem_set(q);
    // Freed while a run is waiting: the count must stay at 1, as the run is dropped with it.
    orvel::qelem_free(q);
    EXPECT_EQ(no_host::run_clocks(), 0u);
    EXPECT_EQ(runs, 1);
}

TEST(PdThreads, OnlyWhatPdCallsRunsOnTheMainThread) {
    // The same thread answers 0 here and 1 inside load_external below, so the answer depends on
    // being in a call from Pd and not on the thread alone.
    EXPECT_EQ(orvel::systhread_ismainthread(), 0);
    long inside = 0;
    static long* seen = nullptr;
    // The function passed below can capture nothing, so it reaches the local through this static
    // pointer. `inside` starts at 0, and a function that never ran would fail the check.
    seen = &inside;
    pd::load_external([](void*) { *seen = orvel::systhread_ismainthread(); });
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(orvel::systhread_istimerthread(), 0);
}

} // namespace
} // namespace qnw::kelm
