#pragma once

// The real parts the live tests play against: a JACK server of the test's own (the dummy
// backend, under a server name nobody else uses, so a user's server is never touched), child
// programs started and stopped by their process ids, and two JACK clients of the project's own,
// a sender and a receiver, that stamp every event with the server's frame time.

#include <sys/types.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zor::testing {

// Where a child's output files go: the tests' work folder (LIVE_TEST_WORK_DIR, as each test
// program is told) and the name they start with.
inline std::string output_base(const std::string& what) {
    return std::string(LIVE_TEST_WORK_DIR) + "/" + what;
}

// A program run with its standard input a pipe and its output kept in files, in this process's
// environment with the "NAME=VALUE" entries of `environment` set for it alone.
class child_program {
public:
    child_program(const std::string& program, const std::vector<std::string>& args, const std::string& output_base,
                  const std::vector<std::string>& environment = {});
    ~child_program(); // SIGKILL if it still runs
    child_program(const child_program&) = delete;
    child_program& operator=(const child_program&) = delete;

    void write_line(const std::string& line);
    void signal(int number);
    // Its exit status, or nothing when it is still running after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    std::string standard_output() const;
    std::string standard_error() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string output_base_;
    std::optional<int> status_;
};

// jackd -n NAME -d dummy, with JACK_DEFAULT_SERVER=NAME for this process and its children.
//
// JACK keeps a registry of the servers that run, eight at most; a server leaves it only when it
// stops of its own accord. So a server is always stopped with SIGTERM and waited for, by
// stop() or by the destructor, and it gets SIGTERM too when the thread that started it ends
// without stopping it (a test program killed at its time limit, say).
class jack_server {
public:
    jack_server(const std::string& program, const std::string& name, const std::string& output_base);
    ~jack_server() { stop(); }
    // Whether it answers (a client can open) within the time; false at once when it has ended.
    bool answers(std::chrono::milliseconds timeout);
    // What it printed, for a test to show when it does not answer ("Too many servers already
    // active", for one).
    std::string output() const;
    void stop();
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::optional<child_program> program_;
};

struct stamped_event {
    std::uint64_t stamp; // the server's frame time: the cycle's first frame plus the offset
    std::vector<std::uint8_t> bytes;
};

// A JACK client with one MIDI port: a sender ("out") or a receiver ("in").
class test_client {
public:
    enum class role { sender, receiver };
    test_client(const std::string& name, role r);
    ~test_client();
    test_client(const test_client&) = delete;
    test_client& operator=(const test_client&) = delete;

    std::string port() const;
    bool connected() const;

    // Sender: events to send, each in the cycle `cycle` counted from the next one, at `offset`.
    struct planned {
        unsigned cycle;
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;
    };
    void send(std::vector<planned> plan);
    bool sent_all() const { return done_.load(std::memory_order_acquire); }
    // What was sent (sender) or received (receiver) so far.
    std::vector<stamped_event> events() const;

private:
    static int process(jack_nframes_t frames, void* arg) noexcept;

    static constexpr std::size_t room = 16384;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    role role_;
    std::vector<planned> plan_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> done_{false};
    unsigned cycle_ = 0;
    std::size_t next_ = 0;
    struct slot {
        std::uint64_t stamp;
        std::uint8_t size;
        std::array<std::uint8_t, 16> bytes;
    };
    std::array<slot, room> events_{};
    std::atomic<std::size_t> count_{0};
};

// Waits until the condition holds, polling; false when it still does not after the time.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zor::testing
