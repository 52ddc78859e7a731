/*
 * Runs helper programs and JACK clients for the live tests and collects what they print and play.
 * A child gets a pipe for its input and files for its output; the server is such a child, polled
 * both for an answer and for an early end. A test client works across two threads: the test hands
 * over a plan and reads events back, while JACK's process callback plays or records. They share
 * the plan, the slots and the counters without a lock, so the order of the atomic stores and loads
 * matters.
 */
#include "jack_test_support.h"

#include <jack/midiport.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zor::testing {

namespace {

// A file that cannot be opened reads as an empty string, so polling a child's output early is
// harmless.
std::string read_file(const std::string& name) {
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

child_program::child_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& output_base, const std::vector<std::string>& environment)
    : output_base_(output_base) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("cannot make a pipe");
    // The child must not inherit the writing end: holding it open itself, it would never see the
    // end of its input.
    fcntl(pipe_fds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, (output_base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (output_base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    // Adds the inherited entries whose names were not set by the caller. For "PATH=x" the '=' is
    // at 4, so the first 5 characters, "PATH=", are compared.
    for (char** entry = environ; *entry; ++entry) {
        const auto same_name = [&](const std::string& set) {
            const std::size_t name_end = std::min(set.find('='), set.size()) + 1; // "NAME=": NAMES is another name
            return std::strncmp(*entry, set.c_str(), name_end) == 0;
        };
        if (std::none_of(environment.begin(), environment.end(), same_name))
            envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[0]);
    input_ = pipe_fds[1];
    // posix_spawnp returns the error number itself. The destructor does not run when a constructor
    // throws, so the pipe's writing end is closed here.
    if (failed != 0) {
        close(input_);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
}

// A known status means the process has been reaped and its id may belong to another one, so it is
// neither killed nor waited for again.
child_program::~child_program() {
    if (!status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0)
        close(input_);
}

void child_program::write_line(const std::string& line) {
    const std::string text = line + '\n';
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to the program");
}

void child_program::signal(int number) {
    if (!status_)
        kill(pid_, number);
}

// Polls without blocking and keeps the status once the child is reaped; later calls return the
// kept value, since waitpid can report it just once. Exit 255 gives 255, and an end by SIGTERM
// (15) gives 128 + 15 = 143.
std::optional<int> child_program::wait(std::chrono::milliseconds timeout) {
    eventually(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_.has_value();
        },
        timeout);
    return status_;
}

std::string child_program::standard_output() const {
    return read_file(output_base_ + ".out");
}

std::string child_program::standard_error() const {
    return read_file(output_base_ + ".err");
}

jack_server::jack_server(const std::string& program, const std::string& name, const std::string& output_base)
    : name_(name) {
    // Must come before the start, because the child copies the environment then; clients this
    // process opens later look for the same name.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    // setpriv (util-linux) becomes the server, asking the system for the signal first.
    program_.emplace("setpriv",
                     std::vector<std::string>{"--pdeathsig", "TERM", program, "--no-realtime", "-n", name, "-d",
                                              "dummy", "-r", "48000", "-p", "256"},
                     output_base);
}

bool jack_server::answers(std::chrono::milliseconds timeout) {
    // Until it does, the library says so at every try.
    jack_set_error_function([](const char*) {});
    // Both handlers are process-wide and stay silent after this call.
    jack_set_info_function([](const char*) {});
    bool answered = false;
    eventually(
        [&] {
            jack_status_t status{};
            if (jack_client_t* probe = jack_client_open("zor-probe", JackNoStartServer, &status)) {
                jack_client_close(probe);
                answered = true;
            }
            // An ended server also ends the polling, with answered still false, so the caller does
            // not sit out the whole timeout.
            return answered || program_->wait(std::chrono::milliseconds(0)).has_value();
        },
        timeout);
    return answered;
}

std::string jack_server::output() const {
    return program_ ? program_->standard_output() + program_->standard_error() : std::string();
}

// A second call does nothing, so the destructor may follow an explicit stop. A server still
// running after ten seconds is killed by the reset; its output can no longer be read through
// output() afterwards.
void jack_server::stop() {
    if (!program_)
        return;
    program_->signal(SIGTERM);
    program_->wait(std::chrono::seconds(10));
    program_.reset();
}

test_client::test_client(const std::string& name, role r) : role_(r) {
    jack_status_t status{};
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client_)
        throw std::runtime_error("cannot open JACK client " + name);
    port_ = jack_port_register(client_, r == role::sender ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                               r == role::sender ? JackPortIsOutput : JackPortIsInput, 0);
    // The port and the callback have to be in place before activation, as process() may run from
    // then on.
    jack_set_process_callback(client_, &test_client::process, this);
    if (!port_ || jack_activate(client_) != 0)
        throw std::runtime_error("cannot start JACK client " + name);
}

test_client::~test_client() {
    // Ends the callbacks before the slots and the plan they use are destroyed.
    jack_deactivate(client_);
    jack_client_close(client_);
}

std::string test_client::port() const {
    return jack_port_name(port_);
}

bool test_client::connected() const {
    return jack_port_connected(port_) > 0;
}

// Wait for sent_all() before sending again, since the callback reads plan_ while armed. The
// release store of armed_ comes last, so a callback that sees it also sees the new plan.
void test_client::send(std::vector<planned> plan) {
    plan_ = std::move(plan);
    done_.store(false);
    armed_.store(true, std::memory_order_release);
}

std::vector<stamped_event> test_client::events() const {
    std::vector<stamped_event> out;
    // Pairs with the release in process(): slots below this count are completely written and never
    // change again.
    const std::size_t count = count_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({events_[i].stamp, {events_[i].bytes.begin(), events_[i].bytes.begin() + events_[i].size}});
    return out;
}

int test_client::process(jack_nframes_t frames, void* arg) noexcept {
    auto* self = static_cast<test_client*>(arg);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    const std::uint64_t cycle_start = jack_last_frame_time(self->client_);
    // Records an event at its absolute frame: offset 100 in a cycle starting at 10240 is stamped
    // 10340. Events beyond the room or longer than 16 bytes are left out.
    const auto keep = [&](std::uint32_t offset, const std::uint8_t* bytes, std::size_t size) {
        const std::size_t n = self->count_.load(std::memory_order_relaxed);
        if (n == room || size > 16)
            return;
        slot& s = self->events_[n];
        s.stamp = cycle_start + offset;
        s.size = static_cast<std::uint8_t>(size);
        std::memcpy(s.bytes.data(), bytes, size);
        self->count_.store(n + 1, std::memory_order_release);
    };
    if (self->role_ == role::receiver) {
        const std::uint32_t count = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t e{};
            if (jack_midi_event_get(&e, buffer, i) == 0)
                keep(e.time, e.buffer, e.size);
        }
        return 0;
    }
    // JACK wants the output buffer cleared in every cycle, even one that sends nothing.
    jack_midi_clear_buffer(buffer);
    if (!self->armed_.load(std::memory_order_acquire) || self->done_.load(std::memory_order_relaxed))
        return 0;
    // The plan must be in order of cycle, then offset. With cycles 0, 1 and 3, nothing matches in
    // cycle 2 and the index waits. An event the buffer refuses is passed over and not recorded.
    for (; self->next_ < self->plan_.size() && self->plan_[self->next_].cycle == self->cycle_; ++self->next_) {
        const planned& p = self->plan_[self->next_];
        if (jack_midi_event_write(buffer, p.offset, p.bytes.data(), p.bytes.size()) == 0)
            keep(p.offset, p.bytes.data(), p.bytes.size());
    }
    ++self->cycle_;
    if (self->next_ == self->plan_.size()) {
        // The counters are reset before done_ is released, so the next plan starts at cycle 0.
        // Recorded events stay and add up over plans.
        self->armed_.store(false, std::memory_order_relaxed);
        self->next_ = 0;
        self->cycle_ = 0;
        self->done_.store(true, std::memory_order_release);
    }
    return 0;
}

} // namespace zor::testing
