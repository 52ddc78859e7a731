#pragma once

// A program run to its end, as a user runs it from a shell: its standard input empty, its
// standard output and standard error kept. One that has not ended by the time limit is stopped
// by its process id (SIGTERM, then SIGKILL if it does not go) and the run says so.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zor::testing {

struct program_run {
    int status = -1; // the exit status; 128 + the signal when a signal ended it
    bool timed_out = false;
    std::string standard_output;
    std::string standard_error;
};

// `program` (a path) with `args`, in this process's environment with the "NAME=VALUE" entries
// of `environment` set for it alone; its two outputs pass through files in `work_folder`, named after
// `name`. Throws std::runtime_error when it cannot be started.
program_run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& work_folder, const std::string& name,
                        const std::vector<std::string>& environment, std::chrono::milliseconds time_limit);

} // namespace zor::testing
