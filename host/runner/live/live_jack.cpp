// `orvel-host live` on JACK. The process callback hands the cycle's port buffers to the live
// patch and does nothing else; the main thread reads script lines, turns the host's main loop,
// and waits for a signal, a `quit` line or the server going away, each of which wakes it
// through one pipe (a write is all a signal handler or JACK's shutdown callback may do).

#include "live/live.h"

#include "chain/chain_boxes.h"
#include "chain/host_watch.h"
#include "live/live_patch.h"
#include "script/script.h"
#include "script/session.h"

#include "orvel_host/threads.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvel_runner {

namespace {

// Why live cannot go on; the text is what the user reads after "orvel-host: ".
class live_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The write end of the pipe that wakes the main thread, for the signal handler and JACK's
// shutdown callback.
std::atomic<int> wake_descriptor{-1};

void wake(char why) noexcept {
    const int fd = wake_descriptor.load();
    if (fd >= 0) {
        const ssize_t written = write(fd, &why, 1);
        static_cast<void>(written); // a full pipe has woken the main thread already
    }
}

constexpr char woken_by_signal = 's';
constexpr char woken_by_shutdown = 'x';

extern "C" void on_signal(int) {
    const int saved = errno;
    wake(woken_by_signal);
    errno = saved;
}

// The pipe, and SIGINT and SIGTERM writing into it, while it lives.
class wake_pipe {
public:
    wake_pipe() {
        if (pipe(fds_) != 0)
            throw live_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        fcntl(fds_[1], F_SETFL, O_NONBLOCK); // a handler never waits
        wake_descriptor.store(fds_[1]);
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_[0]);
        sigaction(SIGTERM, &action, &saved_[1]);
    }
    ~wake_pipe() {
        sigaction(SIGINT, &saved_[0], nullptr);
        sigaction(SIGTERM, &saved_[1], nullptr);
        wake_descriptor.store(-1);
        close(fds_[0]);
        close(fds_[1]);
    }
    wake_pipe(const wake_pipe&) = delete;
    wake_pipe& operator=(const wake_pipe&) = delete;

    int descriptor() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    struct sigaction saved_[2]{};
};

// The library's own lines would tell less than the runner's, and in another voice.
extern "C" void quiet(const char*) {}

class jack_input final : public midi_input {
public:
    explicit jack_input(void* buffer) : buffer_(buffer), count_(jack_midi_get_event_count(buffer)) {}
    std::size_t count() const noexcept override { return count_; }
    midi_event_view event(std::size_t index) const noexcept override {
        jack_midi_event_t e{};
        if (jack_midi_event_get(&e, buffer_, static_cast<std::uint32_t>(index)) != 0)
            return {0, nullptr, 0};
        return {e.time, e.buffer, e.size};
    }

private:
    void* buffer_;
    std::size_t count_;
};

class jack_output final : public midi_output {
public:
    explicit jack_output(void* buffer) : buffer_(buffer) { jack_midi_clear_buffer(buffer); }
    std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept override {
        return jack_midi_event_reserve(buffer_, frame, size);
    }

private:
    void* buffer_;
};

// The client, its two ports, and the patch its process callback plays; closed when it goes.
class live_client {
public:
    live_client(const std::string& name, live_patch& patch) : patch_(patch) {
        jack_status_t status{};
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (!client_) {
            if (status & JackServerFailed)
                throw live_error("no JACK server: start one, for example `jackd -d dummy`, or your audio setup");
            throw live_error("cannot open a JACK client named \"" + name + "\" (JACK status " +
                             std::to_string(static_cast<int>(status)) + ")");
        }
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!in_ || !out_) {
            jack_client_close(client_);
            throw live_error("cannot register the MIDI ports of JACK client \"" + name + '"');
        }
        jack_set_process_callback(client_, &live_client::process, this);
        jack_on_info_shutdown(client_, &live_client::shut_down, this);
    }
    // A client whose server went away is left to the end of the process, once its shutdown
    // callback has returned (it still writes to the wake pipe, which goes next): closing it can
    // wait for ever for the server, and so would the library's thread that it joins.
    ~live_client() {
        if (gone()) {
            fence();
            while (!shut_down_done_.load())
                std::this_thread::yield();
            return;
        }
        if (active_)
            jack_deactivate(client_);
        jack_client_close(client_);
    }
    live_client(const live_client&) = delete;
    live_client& operator=(const live_client&) = delete;

    // Throws live_error when the port is not there or cannot take that side.
    void check_port(const std::string& port, unsigned long flag, const char* option) const {
        jack_port_t* p = jack_port_by_name(client_, port.c_str());
        if (!p)
            throw live_error(std::string(option) + ": no JACK port \"" + port + '"');
        if (std::strcmp(jack_port_type(p), JACK_DEFAULT_MIDI_TYPE) != 0)
            throw live_error(std::string(option) + ": JACK port \"" + port + "\" is not a MIDI port");
        if (!(static_cast<unsigned long>(jack_port_flags(p)) & flag))
            throw live_error(std::string(option) + ": JACK port \"" + port + "\" is an " +
                             (flag == JackPortIsOutput ? "input" : "output") + " port");
    }

    void activate() {
        if (jack_activate(client_) != 0)
            throw live_error("cannot activate JACK client \"" + name() + '"');
        active_ = true;
    }

    void connect_from(const std::string& source) { connect(source, jack_port_name(in_)); }
    void connect_to(const std::string& destination) { connect(jack_port_name(out_), destination); }

    // Stops the process callback, also of a client whose server went away; what it was doing is
    // done.
    void deactivate() {
        if (gone())
            fence();
        else if (active_)
            jack_deactivate(client_);
        active_ = false;
    }

    std::string name() const { return jack_get_client_name(client_); }
    std::string port_name(bool input) const { return jack_port_name(input ? in_ : out_); }
    bool gone() const { return gone_.load(std::memory_order_acquire); }
    std::string reason() const { return reason_; }

private:
    // For a client whose server went away, whose library thread may still be in a cycle: returns
    // once no cycle is under way, and none will play the patch again.
    void fence() {
        stopped_.store(true);
        while (in_process_.load() != 0)
            std::this_thread::yield();
    }

    void connect(const std::string& from, const std::string& to) {
        const int result = jack_connect(client_, from.c_str(), to.c_str());
        if (result != 0 && result != EEXIST)
            throw live_error("cannot connect JACK port \"" + from + "\" to \"" + to + '"');
    }

    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto* self = static_cast<live_client*>(arg);
        self->in_process_.fetch_add(1);
        if (!self->stopped_.load()) {
            const jack_input in(jack_port_get_buffer(self->in_, frames));
            jack_output out(jack_port_get_buffer(self->out_, frames));
            self->patch_.process(in, out);
        }
        self->in_process_.fetch_sub(1);
        return 0;
    }

    // On a thread of the library's: keep the reason, then wake the main thread.
    static void shut_down(jack_status_t, const char* reason, void* arg) noexcept {
        auto* self = static_cast<live_client*>(arg);
        self->reason_ = reason ? reason : "";
        self->gone_.store(true, std::memory_order_release);
        wake(woken_by_shutdown);
        self->shut_down_done_.store(true, std::memory_order_release);
    }

    live_patch& patch_;
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    bool active_ = false;
    std::atomic<bool> gone_{false};
    std::atomic<bool> shut_down_done_{false}; // the shutdown callback has returned
    // A client whose server went away is not closed, so the library never joins its process
    // thread: these tell that no cycle is under way and none will play the patch again.
    std::atomic<bool> stopped_{false};
    std::atomic<int> in_process_{0};
    std::string reason_;
};

// Script lines from a descriptor, split at line ends; the end of the input only ends the lines.
class command_reader {
public:
    explicit command_reader(int descriptor) : descriptor_(descriptor) {}

    int descriptor() const { return open_ ? descriptor_ : -1; }

    // Reads what is there; calls `line` for each whole line. Returns false on a `quit` line.
    template <class Line>
    bool read(Line&& line) {
        char chunk[4096];
        const ssize_t got = ::read(descriptor_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0) {
            open_ = false;
            if (!pending_.empty())
                return take(pending_, line);
            return true;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string whole = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!take(whole, line))
                return false;
        }
        return true;
    }

private:
    template <class Line>
    bool take(const std::string& text, Line&& line) {
        ++number_;
        const std::vector<std::string> words = split_words(text);
        if (words.size() == 1 && words.front() == "quit")
            return false;
        line(text, number_);
        return true;
    }

    int descriptor_;
    bool open_ = true;
    std::string pending_;
    long number_ = 0;
};

// How long the main thread sleeps between turns of the host's main loop.
constexpr int main_loop_period_ms = 20;

// Waits for the cycle that clears the boxes, as long as cycles run.
bool wait_for_clear(const live_patch& patch, const live_client& client) {
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(2);
    while (!patch.cleared() && !client.gone() && steady_clock::now() < give_up)
        std::this_thread::sleep_for(milliseconds(1));
    return patch.cleared();
}

// The chains of the played channels, their boxes named ch1 to ch16 for script lines, and the
// later boxes of a chain chN.2, chN.3 and so on; the session owns them all. Throws box_error.
std::array<chain_links, midi_channel_count> make_chains(const live_options& options, session& s) {
    std::array<chain_links, midi_channel_count> chains;
    for (int c = 0; c < midi_channel_count; ++c) {
        const bool wanted = options.channels.empty() ||
                            std::find(options.channels.begin(), options.channels.end(), c) != options.channels.end();
        if (!wanted)
            continue;
        const std::string name = "ch" + std::to_string(c + 1);
        chains[static_cast<std::size_t>(c)] =
            make_chain(options.box, [&](const written_box& box, std::size_t position) {
                orvel_host::t_object* made = s.add_box(
                    {position == 0 ? name : name + '.' + std::to_string(position + 1), box.class_name, box.args});
                s.hold(made);
                return made;
            });
    }
    return chains;
}

// A script line of the note path for a live box, for the audio thread to deliver; nothing for a
// line the main thread runs (an attribute, say). Throws script_error for one too long to queue.
std::optional<queued_line> note_path_line(orvel_host::t_object* box, const send_command& c) {
    if (c.selector != "int" && c.selector != "float" && c.selector != "list" && c.selector != "clear")
        return std::nullopt;
    if (c.args.size() > queued_line::max_atoms)
        throw script_error("a " + c.selector + " of more than " + std::to_string(queued_line::max_atoms) +
                           " atoms cannot be played live");
    orvel_host::inlet_handle to{};
    try {
        to = orvel_host::inlet_of(box, c.inlet);
    } catch (const std::invalid_argument&) {
        return std::nullopt; // the host says what is wrong with it
    }
    queued_line line{to, qnw::orvel::gensym(c.selector.c_str()), c.args.size(), {}};
    std::copy(c.args.begin(), c.args.end(), line.atoms.begin());
    return line;
}

// Prints what the cycles handed back: what boxes sent for script lines, and console lines.
void print_handed_back(live_patch& patch, session& s) {
    const live_patch::handed_back back = patch.take_handed_back();
    for (const orvel_host::sent_value& v : back.values)
        s.print_outlet(v);
    for (const orvel_host::console_line& line : back.lines)
        s.print_console(line);
}

int report(const live_patch& patch, const live_options& options, std::ostream& diagnostics) {
    int status = EXIT_SUCCESS;
    if (const std::size_t late = patch.late())
        diagnostics << "orvel-host: " << late << " MIDI events were late: the output buffer was full" << std::endl;
    if (const std::size_t dropped = patch.dropped()) {
        diagnostics << "orvel-host: " << dropped << " MIDI events dropped: the output buffer was full" << std::endl;
        status = EXIT_FAILURE;
    }
    if (const std::size_t refused = patch.refused())
        diagnostics << "orvel-host: " << refused
                    << " script lines or values refused: the queue to the audio thread was full" << std::endl;
    if (const std::size_t failed = patch.failed_events()) {
        diagnostics << "orvel-host: " << failed << " note events lost: box \"" << options.box.text << "\" threw"
                    << std::endl;
        status = EXIT_FAILURE;
    }
    for (int c = 0; c < midi_channel_count; ++c)
        if (const channel_box* box = patch.channel(c); box && box->fault()) {
            diagnostics << "orvel-host: channel " << c + 1 << ": box \"" << options.box.text
                        << "\": " << box->fault()->text() << std::endl;
            status = EXIT_FAILURE;
        }
    return status;
}

} // namespace

int run_live(const live_options& options, std::ostream& out, std::ostream& diagnostics) {
    try {
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        session s(out);
        live_patch patch(make_chains(options, s), options.pedal);
        orvel_host::run_main_loop_until_idle();
        // Values sent on the audio thread go to its cycle; those of lines run on the main thread
        // are printed, and reach the cycle too. Console lines of the audio thread are printed by
        // the main thread.
        const host_watch watch(
            [&](const orvel_host::sent_value& v) {
                s.print_outlet(v);
                patch.queue(v);
            },
            [&](const orvel_host::console_line& line) {
                if (live_patch::in_cycle())
                    patch.hand_over(line);
                else
                    s.print_console(line);
            });
        // The note path of a live box runs on the audio thread alone, so its lock is never
        // contended: script lines of that path go there too.
        s.route_held_sends([&](orvel_host::t_object* box, const send_command& c) {
            const std::optional<queued_line> line = note_path_line(box, c);
            if (!line)
                return false;
            if (!patch.queue(*line))
                throw script_error("the queue to the audio thread is full: line refused");
            return true;
        });
        const wake_pipe waker;
        live_client client(options.client_name, patch);
        for (const std::string& source : options.sources)
            client.check_port(source, JackPortIsOutput, "--in");
        for (const std::string& destination : options.destinations)
            client.check_port(destination, JackPortIsInput, "--out");
        client.activate();
        for (const std::string& source : options.sources)
            client.connect_from(source);
        for (const std::string& destination : options.destinations)
            client.connect_to(destination);
        diagnostics << "orvel-host: playing live as JACK client " << client.name() << " (" << client.port_name(true)
                    << " to " << client.port_name(false) << "); quit or Ctrl-C stops" << std::endl;

        bool all_ran = true;
        command_reader commands(options.commands);
        for (bool playing = true; playing && !client.gone();) {
            pollfd watched[] = {{waker.descriptor(), POLLIN, 0}, {commands.descriptor(), POLLIN, 0}};
            const int ready = poll(watched, commands.descriptor() >= 0 ? 2 : 1, main_loop_period_ms);
            if (ready > 0 && (watched[0].revents & POLLIN))
                playing = false;
            if (playing && ready > 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)))
                playing = commands.read([&](const std::string& line, long number) {
                    all_ran = s.play_line(line, number, diagnostics) && all_ran;
                });
            orvel_host::run_main_loop_turn();
            orvel_host::clear_console();
            print_handed_back(patch, s);
            out.flush();
        }

        if (client.gone()) {
            client.deactivate();
            patch.clear_without_output();
            diagnostics << "orvel-host: the JACK server went away";
            if (!client.reason().empty())
                diagnostics << ": " << client.reason();
            diagnostics << std::endl;
            report(patch, options, diagnostics);
            return EXIT_FAILURE;
        }
        patch.request_clear();
        const bool cleared = wait_for_clear(patch, client);
        client.deactivate();
        if (!cleared)
            patch.clear_without_output();
        print_handed_back(patch, s);
        out.flush();
        const int status = report(patch, options, diagnostics);
        return all_ran ? status : EXIT_FAILURE;
    } catch (const box_error&) {
        throw; // the command's
    } catch (const std::exception& e) {
        diagnostics << "orvel-host: " << e.what() << std::endl;
        return EXIT_FAILURE;
    }
}

} // namespace orvel_runner
