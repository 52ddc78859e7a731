// zor.solokey and zor.velocurve in Debian's Pd, held against the stand-in host: the worked tables
// of the examples and of the objects' cases, and random scripts in every legato mode and
// priority, alone and chained, print the same values in both hosts, line for line.

#include "pd_session.h"
#include "random_script.h"

#include <filesystem>
#include <string>

namespace zor::testing {
namespace {

class PdPlaysAsTheStandInHost : public PdSession {
protected:
    // Both hosts play the script alike, without a console error on either side.
    void expect_same_play(const std::string& name, const std::string& script) {
        const both_runs runs = play_in_both(name, script);
        EXPECT_EQ(runs.runner.status, 0) << runs.runner.standard_error;
        EXPECT_FALSE(runs.runner_transcript.empty()) << "a script that plays nothing shows nothing";
        EXPECT_EQ(errors_of(runs.pd_transcript), std::vector<std::string>{}) << runs.pd.standard_error;
        EXPECT_TRUE(same_transcripts(runs.runner_transcript, runs.pd_transcript));
    }
};

class WorkedTable : public PdPlaysAsTheStandInHost, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkedTable, PrintsWhatTheStandInHostPrints) {
    const std::filesystem::path script = std::filesystem::path(PROJECT_SOURCE_DIR) / GetParam();
    expect_same_play(script.stem().string(), read_text(script));
}

INSTANTIATE_TEST_SUITE_P(Pd, WorkedTable,
                         ::testing::Values("examples/legato_modes.txt", "examples/priorities.txt",
                                           "examples/overlap.txt", "examples/novelocity.txt",
                                           "tests/runner/scripts/velocurve.txt", "tests/pd/scripts/solokey_cases.txt",
                                           "tests/pd/scripts/velocurve_cases.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

class RandomScript : public PdPlaysAsTheStandInHost, public ::testing::WithParamInterface<random_play> {};

TEST_P(RandomScript, PrintsWhatTheStandInHostPrints) {
    expect_same_play("random", random_script(GetParam()));
}

// Every legato mode and priority, alone and chained: a thousand events each.
std::vector<random_play> random_plays() {
    std::vector<random_play> plays;
    for (const chain boxes : {chain::alone, chain::velocity_curve, chain::follower})
        for (int legatomode = 0; legatomode <= 2; ++legatomode)
            for (int priority = 0; priority <= 2; ++priority)
                plays.push_back({static_cast<std::uint32_t>(2800 + plays.size()), legatomode, priority, boxes, 1000});
    return plays;
}

INSTANTIATE_TEST_SUITE_P(Pd, RandomScript, ::testing::ValuesIn(random_plays()),
                         [](const ::testing::TestParamInfo<random_play>& info) { return name_of(info.param); });

} // namespace
} // namespace zor::testing
