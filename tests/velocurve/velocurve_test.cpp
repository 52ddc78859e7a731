// zor.velocurve in the stand-in host: the shaped velocities of each mode and curve, the limits
// of the attributes, bang, reset, and values set off the main thread, which wait for the main
// loop. The class is compiled into the test program and registered as the plug-in registers it.

#include "velocurve.h"

#include "host_session.h"
#include "kelm_objects.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zor {
namespace {

using orvel_host::testing::console_errors;

class VelocurveTest : public orvel_host::testing::RecordingSession {
protected:
    static void SetUpTestSuite() {
        RecordingSession::SetUpTestSuite();
        qnw::kelm::testing::registered<velocurve>("source/projects/zor.velocurve/zor.velocurve.cpp", "velocurve");
    }

    static orvel_host::t_object* newBox(const std::string& arguments = "") {
        return newBoxOf("zor.velocurve", arguments);
    }

    // Delivers one message and answers the values the box sent because of it, joined with " ".
    std::string deliver(orvel_host::t_object* box, const std::string& selector, std::vector<orvel_host::t_atom> args,
                        orvel_host::thread from = orvel_host::thread::main) {
        recorder->clear();
        orvel_host::send(box, 0, selector, std::move(args), from);
        std::string line;
        for (const auto& value : recorder->values())
            line += (line.empty() ? "" : " ") + std::to_string(value.value);
        return line.empty() ? "-" : line;
    }

    std::string deliver(orvel_host::t_object* box, const std::string& selector, const std::string& args = "",
                        orvel_host::thread from = orvel_host::thread::main) {
        return deliver(box, selector, orvel_host::parse_atoms(args), from);
    }

    // The velocities sent for each of these, played one after another.
    std::string play(orvel_host::t_object* box, const std::vector<std::string>& velocities) {
        std::string line;
        for (const std::string& velocity : velocities) {
            const bool is_float = velocity.find_first_of(".e") != std::string::npos;
            line += (line.empty() ? "" : " ") + deliver(box, is_float ? "float" : "int", velocity);
        }
        return line;
    }

    std::string attribute(orvel_host::t_object* box, const std::string& name) {
        const auto value = orvel_host::get_attribute(box, name);
        if (value.size() != 1)
            return "?";
        const orvel_host::t_atom& a = value.front();
        if (a.a_type == qnw::orvel::atomtype_float) {
            std::string text = std::to_string(qnw::orvel::atom_getfloat(&a));
            return text.erase(text.find_last_not_of('0') + 1);
        }
        return std::to_string(qnw::orvel::atom_getlong(&a));
    }
};

struct shaping_case {
    const char* arguments;
    std::vector<std::string> velocities;
    const char* sent;
};

TEST_F(VelocurveTest, ShapesEveryVelocityByItsModeAndCurve) {
    const std::vector<shaping_case> cases = {
        // Linear: every velocity passes as it is; above 127 is 127, 0 and below a note-off.
        {"", {"1", "10", "64", "126", "127", "200", "0", "-5"}, "1 10 64 126 127 127 0 0"},
        // Positive curves lift soft playing; 127 stays 127.
        {"@curve 0.5", {"1", "10", "32", "64", "100", "126", "127"}, "11 36 64 90 113 126 127"},
        {"@curve 1", {"1", "10", "32", "64", "100", "126", "127"}, "38 67 90 107 120 127 127"},
        {"@curve 0.25", {"1", "64", "100"}, "4 78 107"},
        // Negative curves press it down, but a struck note is never a note-off.
        {"@curve -0.5", {"1", "10", "32", "64", "100", "126"}, "1 1 8 32 79 125"},
        {"@curve -1", {"1", "32", "64", "100", "126", "127", "0"}, "1 1 8 49 123 127 0"},
        // Floats are shaped as they are, not cut to an integer first.
        {"", {"0.5", "63.5", "0.2", "1e9", "-0.5"}, "1 64 1 127 0"},
        {"@curve 0.5", {"0.5"}, "8"},
        // Fixed: every struck note gets the fixed velocity; note-offs pass.
        {"@mode 1", {"1", "64", "127", "300", "0", "0.5"}, "100 100 100 100 0 100"},
        {"@mode 1 @fixed 64 @curve 1", {"10", "-1", "127"}, "64 0 64"},
    };
    for (const shaping_case& c : cases) {
        SCOPED_TRACE(c.arguments);
        orvel_host::t_object* box = newBox(c.arguments);
        EXPECT_EQ(play(box, c.velocities), c.sent);
        orvel_host::free_box(box);
    }
    EXPECT_TRUE(console_errors().empty());
}

TEST_F(VelocurveTest, AttributesKeepTheirDefaultsAndLimits) {
    orvel_host::t_object* box = newBox();
    EXPECT_EQ(attribute(box, "mode"), "0");
    EXPECT_EQ(attribute(box, "curve"), "0.");
    EXPECT_EQ(attribute(box, "fixed"), "100");

    const struct {
        const char* name;
        const char* set;
        const char* kept;
    } limits[] = {
        {"curve", "2.5", "1."},
        {"curve", "-7", "-1."},
        {"curve", "0.25", "0.25"},
        {"curve", "steep", "0.25"},
        {"fixed", "0", "1"},
        {"fixed", "300", "127"},
        {"fixed", "64.9", "64"},
        {"fixed", "-2147483649", "1"},
        {"mode", "5", "1"},
        {"mode", "-1", "0"},
        {"mode", "Fixed", "1"},
        {"mode", "Bogus", "1"},
        {"fixed", "2147483648", "127"},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(std::string{limit.name} + " " + limit.set);
        EXPECT_EQ(deliver(box, limit.name, limit.set), "-");
        EXPECT_EQ(attribute(box, limit.name), limit.kept);
    }

    // A float that is not a number leaves the curve as it is.
    orvel_host::t_atom not_a_number{};
    qnw::orvel::atom_setfloat(&not_a_number, std::numeric_limits<double>::quiet_NaN());
    deliver(box, "curve", {not_a_number});
    EXPECT_EQ(attribute(box, "curve"), "0.25");
    EXPECT_TRUE(console_errors().empty());
}

TEST_F(VelocurveTest, AVelocityThatIsNotANumberIsAnErrorAndSendsNothing) {
    orvel_host::t_object* box = newBox();
    orvel_host::t_atom not_a_number{};
    qnw::orvel::atom_setfloat(&not_a_number, std::numeric_limits<double>::quiet_NaN());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(deliver(box, "float", {not_a_number}), "-");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velocity must be a number\n");
    EXPECT_EQ(console_errors(), std::vector<std::string>{"velocity must be a number"});
    EXPECT_EQ(deliver(box, "bang"), "-");
}

TEST_F(VelocurveTest, BangSendsTheLastOutputAgain) {
    orvel_host::t_object* box = newBox("@curve 0.5");
    EXPECT_EQ(deliver(box, "bang"), "-") << "nothing was sent yet";
    EXPECT_EQ(deliver(box, "int", "64"), "90");
    EXPECT_EQ(deliver(box, "bang"), "90");
    EXPECT_EQ(deliver(box, "curve", "1"), "-");
    EXPECT_EQ(deliver(box, "bang"), "90") << "the last output, not the last input shaped anew";
    EXPECT_EQ(deliver(box, "int", "0"), "0");
    EXPECT_EQ(deliver(box, "bang", "", orvel_host::thread::timer), "0");
}

TEST_F(VelocurveTest, ResetPutsTheAttributesBackToTheirDefaults) {
    orvel_host::t_object* box = newBox("@mode 1 @curve -1 @fixed 7");
    EXPECT_EQ(deliver(box, "int", "64"), "7");
    EXPECT_EQ(deliver(box, "reset"), "-");
    EXPECT_EQ(attribute(box, "mode"), "0");
    EXPECT_EQ(attribute(box, "curve"), "0.");
    EXPECT_EQ(attribute(box, "fixed"), "100");
    EXPECT_EQ(deliver(box, "int", "64"), "64");
    EXPECT_EQ(deliver(box, "bang"), "64");

    // From another thread the defaults wait for the main loop, like any value set there.
    deliver(box, "mode", "1");
    EXPECT_EQ(deliver(box, "reset", "", orvel_host::thread::other), "-");
    EXPECT_EQ(attribute(box, "mode"), "1");
    orvel_host::run_main_loop_until_idle();
    EXPECT_EQ(attribute(box, "mode"), "0");
}

TEST_F(VelocurveTest, ACurveSetOffTheMainThreadTakesEffectAtTheNextMainLoopTurn) {
    for (const orvel_host::thread from : {orvel_host::thread::timer, orvel_host::thread::other}) {
        orvel_host::t_object* box = newBox();
        EXPECT_EQ(deliver(box, "curve", "-0.5", from), "-");
        EXPECT_EQ(deliver(box, "curve", "0.5", from), "-");
        EXPECT_EQ(attribute(box, "curve"), "0.");
        EXPECT_EQ(deliver(box, "int", "64", from), "64") << "still linear until the main loop turns";
        orvel_host::run_main_loop_turn();
        EXPECT_EQ(attribute(box, "curve"), "0.5") << "the most recent value wins";
        EXPECT_EQ(deliver(box, "int", "64", from), "90");
        EXPECT_EQ(orvel_host::pending_qelems(), 0u);
        orvel_host::free_box(box);
    }
}

TEST_F(VelocurveTest, ShapesTheVelocityOfAnUpstreamBox) {
    orvel_host::t_object* box = newBox("@curve 1");
    orvel_host::t_object* upstream = newBox();
    orvel_host::connect(upstream, 0, box, 0);
    recorder->clear();
    orvel_host::send_int(upstream, 0, 10);
    ASSERT_EQ(recorder->values().size(), 2u);
    EXPECT_EQ(recorder->values()[1].box, box);
    EXPECT_EQ(recorder->values()[1].value, 67);
}

} // namespace
} // namespace zor
