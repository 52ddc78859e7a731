/*
 * Spawns a child process with its standard input on /dev/null and its outputs going to two files,
 * then polls for its end with non-blocking waits. A child that outlives the limit is asked to
 * stop, given five more seconds, then killed and waited for without a deadline. The output files
 * are read back after the child's status is known, so they hold what it wrote up to its end.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zor::testing {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The status of the child once it has ended, polling until `deadline`; nothing if it has not.
std::optional<int> ended(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    // The deadline is checked after the wait, so even a deadline already past gets one look at the
    // child.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Exit code 3 comes back as 3, while a child ended by SIGTERM (15) comes back as 143.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // An interrupted wait counts as "still running" and is tried again.
        if (done < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for a child: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

program_run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& work_folder, const std::string& name,
                        const std::vector<std::string>& environment, std::chrono::milliseconds time_limit) {
    const std::filesystem::path out = work_folder / (name + ".out");
    const std::filesystem::path err = work_folder / (name + ".err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The environment by name, each entry of `environment` replacing one of the same name.
    std::map<std::string, std::string> entries;
    // The name ends at the first '=', so "A=b=c" is kept under "A"; an entry with no '=' is its
    // own name.
    const auto add = [&](const std::string& entry) { entries[entry.substr(0, entry.find('='))] = entry; };
    for (char** entry = environ; *entry; ++entry)
        add(*entry);
    for (const std::string& entry : environment)
        add(entry);
    // These pointers lead into the strings of `entries`, so the map must stay unchanged until the
    // spawn returns.
    std::vector<char*> envp;
    for (auto& [entry_name, entry] : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why `failed`, not errno, is turned
    // into text below.
    const int failed = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));

    program_run run;
    std::optional<int> status = ended(pid, std::chrono::steady_clock::now() + time_limit);
    if (!status) {
        run.timed_out = true;
        kill(pid, SIGTERM);
        status = ended(pid, std::chrono::steady_clock::now() + std::chrono::seconds(5));
        if (!status) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait has no time limit, and `status`
            // holds a value when it is read below.
            status = ended(pid, std::chrono::steady_clock::time_point::max());
        }
    }
    run.status = *status;
    run.standard_output = read_text(out);
    run.standard_error = read_text(err);
    return run;
}

} // namespace zor::testing
