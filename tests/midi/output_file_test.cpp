// Output files: what each kind of name gets, why a file cannot be written, which names stand for
// the same file, and whole runs of the built orvel-host: file names it refuses, and a render
// interrupted between making its temporary file and renaming it.

#include "smf_bytes.h"

#include "command_line/command_line.h"
#include "render/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using orvel_runner::output_file;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zor-output-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // Every name in the folder and below, links not followed.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().lexically_relative(folder).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void write(const fs::path& file, const std::string& contents) {
        std::ofstream(file, std::ios::binary) << contents;
    }

    fs::path folder;
};

TEST_F(OutputFile, EachKindOfNameIsWrittenItsWay) {
    enum class before { nothing, regular_file, link_to_file, link_to_missing_name, fifo };
    struct target_case {
        const char* what;
        before at_the_name;
        fs::file_type type_after; // of "out.mid", links not followed
        const char* written_to;   // where the contents land; none: into the FIFO
        std::vector<std::string> entries_after;
    };
    const target_case cases[] = {
        {"a missing name", before::nothing, fs::file_type::regular, "out.mid", {"out.mid"}},
        {"a regular file", before::regular_file, fs::file_type::regular, "out.mid", {"out.mid"}},
        {"a link to a file",
         before::link_to_file,
         fs::file_type::symlink,
         "real/target.mid",
         {"out.mid", "real", "real/target.mid"}},
        {"a link to a missing name",
         before::link_to_missing_name,
         fs::file_type::symlink,
         "real/target.mid",
         {"out.mid", "real", "real/target.mid"}},
        {"a FIFO", before::fifo, fs::file_type::fifo, nullptr, {"out.mid"}},
    };
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.at_the_name != before::nothing && c.at_the_name != before::regular_file)
            continue; // links and FIFOs are POSIX matters
#endif
        fs::remove_all(folder);
        fs::create_directories(folder / "real");
        switch (c.at_the_name) {
        case before::nothing:
            fs::remove(folder / "real");
            break;
        case before::regular_file:
            fs::remove(folder / "real");
            write(folder / "out.mid", "what was there");
            break;
        case before::link_to_file:
            write(folder / "real/target.mid", "what was there");
            fs::create_symlink("real/target.mid", folder / "out.mid");
            break;
        case before::link_to_missing_name:
            fs::create_symlink("real/target.mid", folder / "out.mid");
            break;
        case before::fifo:
            fs::remove(folder / "real");
            break;
        }
#ifndef _WIN32
        // The reading end is open first, so that the writer neither waits nor fills the pipe.
        int reader = -1;
        if (c.at_the_name == before::fifo) {
            ASSERT_EQ(::mkfifo(at("out.mid").c_str(), 0600), 0);
            reader = ::open(at("out.mid").c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        }
#endif

        orvel_runner::write_whole({{at("out.mid"), {"the new ", "", "contents"}}});

        EXPECT_EQ(fs::symlink_status(folder / "out.mid").type(), c.type_after);
        EXPECT_EQ(entries(), c.entries_after);
        if (c.written_to) {
            EXPECT_EQ(read(folder / c.written_to), "the new contents");
        }
#ifndef _WIN32
        if (reader >= 0) {
            char piped[64] = {};
            EXPECT_EQ(::read(reader, piped, sizeof piped), 16);
            EXPECT_EQ(std::string(piped), "the new contents");
            ::close(reader);
        }
#endif
    }
}

// A file replaced keeps its permission bits whatever the umask, through a link too; a new file
// gets those of any new file.
TEST_F(OutputFile, AReplacedFileKeepsItsPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits to keep";
#else
    const mode_t umask_before = ::umask(022);
    struct mode_case {
        const char* name;
        std::optional<mode_t> before; // none: no file there
        mode_t after;
    };
    const mode_case cases[] = {
        {"private.mid", 0600, 0600}, {"shared.mid", 0666, 0666}, {"read_only.mid", 0444, 0444},
        {"group.svg", 0640, 0640},   {"link.mid", 0600, 0600},   {"new.mid", std::nullopt, 0644},
    };
    fs::create_symlink("private.mid", folder / "link.mid");
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            write(folder / c.name, "what was there");
            fs::permissions(folder / c.name, static_cast<fs::perms>(*c.before));
        }
        orvel_runner::write_whole({{at(c.name), {"new"}}});
        EXPECT_EQ(read(folder / c.name), "new");
        EXPECT_EQ(fs::status(folder / c.name).permissions(), static_cast<fs::perms>(c.after));
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.mid"));
    ::umask(umask_before);
#endif
}

// The second file cannot be written: the message names it and gives the system's reason, and the
// first file is as it was, with no temporary file left beside either.
TEST_F(OutputFile, AFileThatCannotBeWrittenSaysWhyAndChangesNothing) {
    struct failure {
        const char* name;
        const char* reason;
        bool posix_only;
    };
    const failure cases[] = {
        {"folder", "Is a directory", false},
        {"no_folder/roll.svg", "No such file or directory", false},
        {"in.mid/roll.svg", "Not a directory", true},
        {"loop.svg", "Too many levels of symbolic links", true},
    };
    fs::create_directory(folder / "folder");
    write(folder / "in.mid", "input");
    write(folder / "out.mid", "what was there");
#ifndef _WIN32
    fs::create_symlink("loop.svg", folder / "loop.svg");
#endif
    const std::vector<std::string> before = entries();
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.posix_only)
            continue;
#endif
        try {
            orvel_runner::write_whole({{at("out.mid"), {"new"}}, {at(c.name), {"<svg/>"}}});
            ADD_FAILURE() << "written";
        } catch (const orvel_runner::output_error& e) {
            EXPECT_EQ(std::string(e.what()), at(c.name) + ": cannot write it: " + c.reason);
        }
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(read(folder / "out.mid"), "what was there");
    }
}

TEST_F(OutputFile, NamesOfTheSameFile) {
    struct pair_case {
        const char* what;
        const char* a;
        const char* b;
        bool same;
        bool posix_only;
    };
    const pair_case cases[] = {
        {"one name", "in.mid", "in.mid", true, false},
        {"two spellings", "in.mid", "sub/../in.mid", true, false},
        {"two spellings of a missing name", "out.mid", "./sub/../out.mid", true, false},
        {"a link and its file", "link.mid", "in.mid", true, true},
        {"a link and the missing name it leads to", "dangling.mid", "sub/out.mid", true, true},
        {"two files", "in.mid", "other.mid", false, false},
        {"a file and a missing name", "in.mid", "out.mid", false, false},
        {"two missing names", "out.mid", "out.svg", false, false},
    };
    fs::create_directory(folder / "sub");
    write(folder / "in.mid", "input");
    write(folder / "other.mid", "input");
#ifndef _WIN32
    fs::create_symlink("in.mid", folder / "link.mid");
    fs::create_symlink("sub/out.mid", folder / "dangling.mid");
#endif
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.posix_only)
            continue;
#endif
        EXPECT_EQ(orvel_runner::same_file(at(c.a), at(c.b)), c.same);
        EXPECT_EQ(orvel_runner::same_file(at(c.b), at(c.a)), c.same);
    }
}

// Whole runs of the built orvel-host, as a shell starts it.
class OrvelHostRun : public OutputFile {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "starts and signals child processes the POSIX way";
#else
        OutputFile::SetUp();
        using namespace smf_bytes;
        const bytes input = join({header(0, 1), track({0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0x40})});
        write(folder / "in.mid", std::string(input.begin(), input.end()));
#endif
    }
    void TearDown() override {
        if (!folder.empty())
            OutputFile::TearDown();
    }

#ifndef _WIN32
    // Starts `orvel-host render ARGS...` with the interrupting signals at their default action,
    // as a shell would; its standard output is dropped, its standard error goes to errors.txt.
    // With a limit, a shell sets it first: `ulimit LIMIT`.
    pid_t start_render(std::vector<std::string> args, const std::string& limit = "") const {
        args.insert(args.begin(), {ORVEL_HOST_PROGRAM, "render"});
        if (!limit.empty())
            args.insert(args.begin(), {"/bin/sh", "-c", "ulimit " + limit + " && exec \"$0\" \"$@\""});
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        const std::string errors = at("errors.txt");
        posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t interrupting;
        sigemptyset(&interrupting);
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&interrupting, signal_number);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &interrupting);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(failed, 0) << "cannot start " << argv[0];
        return failed == 0 ? pid : -1;
    }

    static int wait_for(pid_t pid) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }
#endif
};

TEST_F(OrvelHostRun, AnEmptyFileNameIsAUsageError) {
#ifndef _WIN32
    struct empty_name {
        std::vector<std::string> args;
        const char* reason;
    };
    const empty_name cases[] = {
        {{at("in.mid"), "-o", ""}, "-o needs a file name"},
        {{at("in.mid"), "-o", at("out.mid"), "--svg", ""}, "--svg needs a file name"},
    };
    for (const empty_name& c : cases) {
        SCOPED_TRACE(c.reason);
        const pid_t pid = start_render(c.args);
        ASSERT_GT(pid, 0);
        const int status = wait_for(pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(read(folder / "errors.txt"), "orvel-host: " + std::string(c.reason) + '\n' +
                                                   orvel_runner::usage_line(orvel_runner::command_form::render) +
                                                   "\nTry 'orvel-host --help'.\n");
        EXPECT_EQ(entries(), (std::vector<std::string>{"errors.txt", "in.mid"}));
    }
#endif
}

// What the system refuses a run ends it with the reason and exit status 1, and leaves no file
// behind: a write past the file-size limit (which raises SIGXFSZ), memory that runs out.
TEST_F(OrvelHostRun, ALimitOfTheSystemIsAnErrorWithItsReason) {
#ifndef _WIN32
    // Larger than the memory the run may have, and all of it there to read: a file with a hole.
    std::ofstream(folder / "large.mid", std::ios::binary) << std::string(read(folder / "in.mid"), 0, 14);
    fs::resize_file(folder / "large.mid", std::uintmax_t{900} << 20);
    struct limited {
        const char* what;
        const char* limit;
        const char* input;
        std::string error;
    };
    const limited cases[] = {
        // Room for the message and the MIDI file (a block or two), not for the piano roll.
        {"the file size", "-f 2", "in.mid", "orvel-host: " + at("roll.svg") + ": cannot write it: File too large\n"},
        {"memory", "-v 400000", "large.mid", "orvel-host: " + at("large.mid") + ": not enough memory to render it\n"},
    };
    for (const limited& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.limit) == "-v 400000" && sanitized)
            continue; // a sanitizer reserves more address space than that before it starts
        const pid_t pid = start_render({at(c.input), "-o", at("out.mid"), "--svg", at("roll.svg")}, c.limit);
        ASSERT_GT(pid, 0);
        const int status = wait_for(pid);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(read(folder / "errors.txt"), c.error);
        EXPECT_EQ(entries(), (std::vector<std::string>{"errors.txt", "in.mid", "large.mid"}));
    }
#endif
}

// The MIDI file goes into a FIFO nobody reads, so the run waits there, after the piano roll's
// temporary file is complete and before it is renamed: then the signal comes.
TEST_F(OrvelHostRun, AnInterruptedRenderLeavesNoTemporaryFile) {
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(at("out.fifo").c_str(), 0600), 0);
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        const pid_t pid = start_render({at("in.mid"), "-o", at("out.fifo"), "--svg", at("roll.svg")});
        ASSERT_GT(pid, 0);
        const auto waiting = [&] {
            const std::vector<std::string> names = entries();
            return std::any_of(names.begin(), names.end(),
                               [](const std::string& name) { return name.rfind("roll.svg.partial-", 0) == 0; });
        };
        // Bounded, for a run that never gets there; a sanitizer build takes a while to start.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        while (!waiting() && !(ended = ::waitpid(pid, nullptr, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!waiting()) {
            if (!ended) {
                ::kill(pid, SIGKILL);
                wait_for(pid);
            }
            FAIL() << "the run never waited at the FIFO: " << read(folder / "errors.txt");
        }

        ASSERT_EQ(::kill(pid, signal_number), 0);
        const int status = wait_for(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
        EXPECT_EQ(entries(), (std::vector<std::string>{"errors.txt", "in.mid", "out.fifo"}));
        EXPECT_EQ(read(folder / "errors.txt"), "");
    }
#endif
}

} // namespace
