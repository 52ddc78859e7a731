// The help patches in Debian's Pd, opened from the package folder as right-click Help opens
// them: every box in them is created, nothing on the console is an error, and the example plays
// at load what the stand-in host plays for the same phrase.

#include "pd_file.h"
#include "pd_session.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zor::testing {
namespace {

namespace fs = std::filesystem;

fs::path help_patch_of(const std::string& class_name) {
    return pd_package_folder / (class_name + "-help.pd");
}

// The boxes a connection from `from` leads to.
std::vector<std::size_t> fed_by(const pd_file& patch, std::size_t from) {
    std::vector<std::size_t> to;
    for (const pd_connection& c : patch.connections)
        if (c.from == from)
            to.push_back(c.to);
    return to;
}

// The script of what the help patch plays when it opens: the class's box as the patch makes it,
// and what each message box its [loadbang] bangs sends, split at its commas. A message of two
// numbers is a note and its velocity, which the patch unpacks into the two inlets, velocity
// first; a message of one number goes into the left inlet.
std::string example_script(const pd_file& patch, const std::string& class_name) {
    std::string script;
    for (const pd_box& box : patch.boxes)
        if (box.kind == "obj" && !box.words.empty() && box.words[0] == class_name) {
            script = "new help";
            for (const std::string& word : box.words)
                script += " " + word;
            script += "\n";
        }
    for (std::size_t i = 0; i < patch.boxes.size(); ++i) {
        const pd_box& box = patch.boxes[i];
        if (box.kind != "obj" || box.words != std::vector<std::string>{"loadbang"})
            continue;
        for (const std::size_t message : fed_by(patch, i)) {
            std::vector<std::string> sent;
            const std::vector<std::string>& words = patch.boxes[message].words;
            for (std::size_t w = 0; w <= words.size(); ++w) {
                if (w < words.size() && words[w] != ",") {
                    sent.push_back(words[w]);
                    continue;
                }
                if (sent.size() == 2)
                    script += "send help 1 int " + sent[1] + "\nsend help 0 int " + sent[0] + "\n";
                else if (sent.size() == 1)
                    script += "send help 0 int " + sent[0] + "\n";
                else
                    ADD_FAILURE() << "a message of the example the test cannot play: " << words.size() << " words";
                sent.clear();
            }
        }
    }
    return script;
}

// What the help patch printed, in the transcript's words: its [print]s are named for the
// outlets ("outlet0", ...) and the attribute outlet ("attribute").
std::vector<std::string> help_transcript(const std::string& printed) {
    return pd_transcript(printed, [](const std::string& name, const std::string& value) -> std::optional<std::string> {
        int outlet = 0;
        char rest = 0;
        if (std::sscanf(name.c_str(), "outlet%d%c", &outlet, &rest) == 1)
            return pd_numbers("out help " + std::to_string(outlet) + " " + value);
        if (name == "attribute")
            return pd_numbers("attr help " + value);
        return std::nullopt;
    });
}

class HelpPatch : public PdSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpPatch, OpensWithoutAnErrorAndItsExamplePlays) {
    const std::string class_name = GetParam();
    const fs::path help = help_patch_of(class_name);
    ASSERT_TRUE(fs::exists(help)) << help;
    const program_run pd = run_pd("help", {"-open", help.string(), "-send", "pd quit"});
    EXPECT_FALSE(pd.timed_out);
    EXPECT_EQ(pd.status, 0) << pd.standard_error;
    const std::vector<std::string> printed = help_transcript(pd.standard_error);
    EXPECT_EQ(errors_of(printed), std::vector<std::string>{}) << pd.standard_error;

    const std::string script = example_script(read_pd_file(read_text(help)), class_name);
    ASSERT_NE(script.find("send help"), std::string::npos) << "the help patch plays nothing when it opens";
    const fs::path script_file = work_folder() / "example.txt";
    write_text(script_file, script);
    const program_run runner = run_runner("example", script_file);
    EXPECT_EQ(runner.status, 0) << runner.standard_error;
    EXPECT_TRUE(same_transcripts(runner_transcript(runner.standard_output), printed));
}

INSTANTIATE_TEST_SUITE_P(Pd, HelpPatch, ::testing::Values("zor.solokey", "zor.velocurve"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.replace(name.find('.'), 1, "_");
                             return name;
                         });

// Both help patches open in one Pd, each object created, and nothing on the console but what
// their examples print.
using HelpPatches = PdSession;

TEST_F(HelpPatches, BothOpenInOnePd) {
    const program_run pd = run_pd("help", {"-open", help_patch_of("zor.solokey").string(), "-open",
                                           help_patch_of("zor.velocurve").string(), "-send", "pd quit"});
    EXPECT_FALSE(pd.timed_out);
    EXPECT_EQ(pd.status, 0) << pd.standard_error;
    const std::vector<std::string> printed = help_transcript(pd.standard_error);
    EXPECT_FALSE(printed.empty()) << "the examples play when the patches open";
    for (const std::string& line : printed)
        EXPECT_EQ(line.rfind("out help ", 0), 0u) << "no console line but the examples' prints: " << line;
}

} // namespace
} // namespace zor::testing
