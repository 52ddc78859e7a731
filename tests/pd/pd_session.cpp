/*
 * Gives each test an emptied folder of its own, plays one script through orvel-host and through
 * Pd, and turns what each printed into a transcript. play_in_both ties the steps together: the
 * parsed script supplies the text for the runner and the patch for Pd, both are written into the
 * folder, the programs run one after the other, and the runner's standard output and Pd's standard
 * error become lines. same_transcripts then compares two such lists and needs nothing of the
 * fixture. SetUp has to have set work_folder_ before a run, since the files and both programs'
 * runs depend on it.
 */
#include "pd_session.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Why these tests cannot run here, or nothing.
std::string why_not() {
    // An empty string stands for no obstacle. With both strings set, the first one, PD_MISSING, is
    // the reason shown.
    for (const char* reason : {PD_MISSING, PD_CANNOT_RUN})
        if (*reason)
            return reason;
    return {};
}

// What Pd runs with besides this process's environment: the sanitizers' runtime first, where the
// externals need it. Pd's own leaks at its exit are no concern of the externals', which the
// sanitized stand-in host's tests look for.
std::vector<std::string> pd_environment() {
    if (!*PD_PRELOAD)
        return {};
    const char* options = std::getenv("ASAN_OPTIONS");
    // The leak setting goes last, after a colon, so the caller's own options stay and a later
    // value wins over an earlier one. With ASAN_OPTIONS unset the value is just ":detect_leaks=0".
    return {std::string("LD_PRELOAD=") + PD_PRELOAD,
            std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0"};
}

std::string numbered(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    // The end is cut to the list's size, so a caller may ask for lines past it. Numbers count from
    // 1: index 4 prints as 5.
    for (std::size_t i = from; i < std::min(to, lines.size()); ++i)
        text += "  " + std::to_string(i + 1) + ": " + lines[i] + "\n";
    return text.empty() ? "  (nothing)\n" : text;
}

} // namespace

void PdSession::SetUp() {
    // GTEST_SKIP returns from SetUp and the test's body does not run, so no test goes on with an
    // empty work_folder_.
    if (const std::string reason = why_not(); !reason.empty())
        GTEST_SKIP() << reason;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in their names, which would otherwise become nested
    // folders.
    std::replace(name.begin(), name.end(), '/', '_');
    work_folder_ = fs::path(PD_TEST_WORK_DIR) / name;
    fs::remove_all(work_folder_);
    fs::create_directories(work_folder_);
}

program_run PdSession::run_pd(const std::string& name, const std::vector<std::string>& args) const {
    std::vector<std::string> all{"-nogui", "-batch", "-noprefs", "-path", pd_package_folder.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The suffix keeps this run's name apart from the runner's, as play_in_both uses one name for
    // both.
    return run_program(PD_PROGRAM, all, work_folder_, name + ".pd-run", pd_environment(), 30s);
}

program_run PdSession::run_runner(const std::string& name, const fs::path& script) const {
    return run_program(ORVEL_HOST_PROGRAM, {script.string()}, work_folder_, name + ".runner", {}, 30s);
}

PdSession::both_runs PdSession::play_in_both(const std::string& name, const std::string& script) const {
    both_runs runs;
    // A throw on the way is recorded as a failure under the script's name. What was filled in
    // before it is still returned, and the checks after the block still look at it.
    try {
        const pd_script played(script);
        const fs::path script_file = work_folder_ / (name + ".txt");
        const fs::path patch_file = work_folder_ / (name + ".pd");
        write_text(script_file, played.runner_text());
        write_text(patch_file, played.patch());
        runs.runner = run_runner(name, script_file);
        runs.pd = run_pd(name, {"-open", patch_file.string()});
        runs.runner_transcript = runner_transcript(runs.runner.standard_output);
        runs.pd_transcript = played.pd_transcript(runs.pd.standard_error);
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
    }
    EXPECT_FALSE(runs.pd.timed_out) << "Pd did not quit: the patch's last message is `pd quit`";
    EXPECT_EQ(runs.pd.status, 0) << runs.pd.standard_error;
    return runs;
}

std::string PdSession::read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // This check does not stop the function: an unreadable file fails the test and gives an empty
    // text.
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PdSession::write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing before the check brings out errors that buffered text would otherwise meet in the
    // destructor, which reports none.
    EXPECT_TRUE(out.flush()) << "cannot write " << path;
}

::testing::AssertionResult same_transcripts(const std::vector<std::string>& runner,
                                            const std::vector<std::string>& pd) {
    const auto [in_runner, in_pd] = std::mismatch(runner.begin(), runner.end(), pd.begin(), pd.end());
    if (in_runner == runner.end() && in_pd == pd.end())
        return ::testing::AssertionSuccess();
    const auto at = static_cast<std::size_t>(in_runner - runner.begin());
    const std::size_t from = at < 5 ? 0 : at - 5;
    return ::testing::AssertionFailure() << "the transcripts differ from line " << at + 1 << " (of " << runner.size()
                                         << " from orvel-host, " << pd.size() << " from Pd)\norvel-host:\n"
                                         << numbered(runner, from, at + 5) << "Pd:\n"
                                         << numbered(pd, from, at + 5);
}

} // namespace zor::testing
