#pragma once

// What the tests in Pd share: Debian's Pd run on a patch as a user runs it without a display
// (`pd -nogui -batch`, the build's package folder on its search path), the stand-in host's
// runner on the same script, and the two transcripts held against each other.
//
// A sanitized build's externals need the sanitizers' runtime, which Pd, no sanitized program,
// gets preloaded; where it cannot be, the tests skip and say why, as they do without Pd.

#include "pd_script.h"
#include "program_run.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zor::testing {

// The build's Pd package folder, where the externals and their help patches are.
inline const std::filesystem::path pd_package_folder{PD_PACKAGE_DIR};

class PdSession : public ::testing::Test {
protected:
    void SetUp() override;

    // The test's own work folder, emptied for it.
    const std::filesystem::path& work_folder() const { return work_folder_; }

    // pd -nogui -batch -noprefs -path <package folder> and `args`, to its end.
    program_run run_pd(const std::string& name, const std::vector<std::string>& args) const;
    // orvel-host on the script file.
    program_run run_runner(const std::string& name, const std::filesystem::path& script) const;

    struct both_runs {
        program_run runner;
        program_run pd;
        std::vector<std::string> runner_transcript;
        std::vector<std::string> pd_transcript;
    };
    // The script played by each host, its patch and the script in the order both play it
    // written into the work folder as NAME.pd and NAME.txt. Fails the test when it cannot be
    // played in both (pd_script.h).
    both_runs play_in_both(const std::string& name, const std::string& script) const;

    // The file's text; fails the test when it cannot be read.
    static std::string read_text(const std::filesystem::path& path);
    static void write_text(const std::filesystem::path& path, const std::string& text);

private:
    std::filesystem::path work_folder_;
};

// The two transcripts are one: on the first line that differs, both with the lines around it.
::testing::AssertionResult same_transcripts(const std::vector<std::string>& runner, const std::vector<std::string>& pd);

} // namespace zor::testing
