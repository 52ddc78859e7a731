// What a JACK client's process callback does, counted by a library preloaded into the program
// (LD_PRELOAD): every allocation, every write and every mutex lock made on the audio thread.
//
// The probe wraps each process callback the program registers, so that a thread-local flag
// says "inside the callback" for exactly as long as the call lasts, and it interposes the C
// library's allocator, its mutex lock and the calls that write: the system calls and the C
// streams that the C++ streams write through (the C library's calls to itself, such as stdio's
// own writes, are not seen, which is why those streams are counted). Each such call inside the
// callback is counted. A mutex locked there goes into a small table; from then on, until the
// client is deactivated, a lock of one of those mutexes outside the callback counts as a lock
// by another thread, which the audio thread could have had to wait for. At exit one
// "NAME COUNT" line per counter goes to the file that ZOR_PROBE_REPORT names.
//
// Counting must not disturb what it counts: fixed storage and atomics only, the flags in static
// TLS (initial-exec, so reading them never allocates). The real allocator is glibc's own
// __libc_* entry points, so the other real functions can be looked up with dlsym(RTLD_NEXT),
// which may allocate, without recursing; they are looked up before main, never in a callback.
//
// With ZOR_PROBE_WHERE=1 the probe also keeps the call stacks of the first counted calls and
// adds them to the report, resolved with addr2line: a diagnosis mode, which unwinds on the audio
// thread and allocates freely at exit.
//
// The sanitizer builds have no probe: their runtimes own the allocator and the locks.

#include <jack/jack.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

extern char** environ;

namespace {

enum counter : std::size_t {
    malloc_calls,
    calloc_calls,
    realloc_calls,
    free_calls,          // of a pointer: freeing null does nothing
    aligned_alloc_calls, // posix_memalign, aligned_alloc, memalign
    write_calls,         // write, writev, send
    stdio_calls,         // fwrite, fputs, putc, fflush
    mutex_locks,         // pthread_mutex_lock and pthread_mutex_trylock
    other_thread_locks,
    counter_count
};
constexpr std::array<const char*, counter_count> counter_names{
    "malloc", "calloc", "realloc", "free", "aligned_alloc", "write", "stdio", "mutex_locks", "other_thread_locks"};

std::array<std::atomic<unsigned long>, counter_count> counts{};
std::atomic<unsigned long> callbacks{0};

[[gnu::tls_model("initial-exec")]] thread_local bool in_callback = false;
// Set while the probe itself works on this thread: what it calls is not the program's.
[[gnu::tls_model("initial-exec")]] thread_local bool in_probe = false;

// The mutexes locked inside a callback; filled on the audio thread, read by every thread.
constexpr std::size_t mutex_room = 16;
std::array<std::atomic<const void*>, mutex_room> callback_mutexes{};
std::atomic<unsigned long> mutexes_beyond_room{0};
// Locks by other threads count from the first lock inside a callback until a client is
// deactivated (for good: a cycle under way may still lock while it is).
std::atomic<bool> callback_has_locked{false};
std::atomic<bool> client_deactivated{false};

bool where_wanted = false;

// ---- where the offending calls come from (ZOR_PROBE_WHERE=1)

constexpr std::size_t where_room = 24;
constexpr int where_depth = 20;
struct where_record {
    std::atomic<bool> ready{false};
    counter kind{};
    int depth = 0;
    std::array<void*, where_depth> frames{};
    std::atomic<unsigned long> hits{0};
};
std::array<where_record, where_room> where_records;
std::atomic<std::size_t> where_used{0};

[[gnu::noinline]] void note_where(counter kind) {
    const bool was_in_probe = std::exchange(in_probe, true);
    std::array<void*, where_depth> frames{};
    const int depth = backtrace(frames.data(), where_depth);
    bool known = false;
    const std::size_t used = std::min(where_used.load(std::memory_order_acquire), where_room);
    for (std::size_t i = 0; i < used && !known; ++i) {
        where_record& r = where_records[i];
        if (r.ready.load(std::memory_order_acquire) && r.kind == kind && r.depth == depth &&
            std::equal(frames.begin(), frames.begin() + depth, r.frames.begin())) {
            r.hits.fetch_add(1, std::memory_order_relaxed);
            known = true;
        }
    }
    if (!known) {
        const std::size_t slot = where_used.fetch_add(1, std::memory_order_acq_rel);
        if (slot < where_room) {
            where_record& r = where_records[slot];
            r.kind = kind;
            r.depth = depth;
            r.frames = frames;
            r.hits.store(1, std::memory_order_relaxed);
            r.ready.store(true, std::memory_order_release);
        }
    }
    in_probe = was_in_probe;
}

void tally(counter kind) {
    counts[kind].fetch_add(1, std::memory_order_relaxed);
    if (where_wanted)
        note_where(kind);
}

void count_in_callback(counter kind) {
    if (in_callback && !in_probe)
        tally(kind);
}

bool locked_in_callback(const void* mutex) {
    for (const std::atomic<const void*>& slot : callback_mutexes) {
        const void* seen = slot.load(std::memory_order_acquire);
        if (seen == nullptr)
            return false;
        if (seen == mutex)
            return true;
    }
    return false;
}

void remember_callback_mutex(const void* mutex) {
    for (std::atomic<const void*>& slot : callback_mutexes) {
        const void* seen = nullptr;
        if (slot.compare_exchange_strong(seen, mutex, std::memory_order_acq_rel) || seen == mutex) {
            callback_has_locked.store(true, std::memory_order_release);
            return;
        }
    }
    mutexes_beyond_room.fetch_add(1, std::memory_order_relaxed);
}

void note_lock(const void* mutex) {
    if (in_probe)
        return;
    if (in_callback) {
        tally(mutex_locks);
        remember_callback_mutex(mutex);
    } else if (callback_has_locked.load(std::memory_order_acquire) &&
               !client_deactivated.load(std::memory_order_acquire) && locked_in_callback(mutex)) {
        tally(other_thread_locks);
    }
}

// ---- the real functions, found once before main

template <class Function>
class next_definition {
public:
    constexpr explicit next_definition(const char* name) : name_(name) {}
    Function* operator()() {
        Function* found = found_.load(std::memory_order_acquire);
        if (!found) {
            const bool was_in_probe = std::exchange(in_probe, true);
            found = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name_));
            in_probe = was_in_probe;
            found_.store(found, std::memory_order_release);
        }
        return found;
    }

private:
    const char* name_;
    std::atomic<Function*> found_{nullptr};
};

next_definition<int(void**, std::size_t, std::size_t)> real_posix_memalign{"posix_memalign"};
next_definition<void*(std::size_t, std::size_t)> real_aligned_alloc{"aligned_alloc"};
next_definition<void*(std::size_t, std::size_t)> real_memalign{"memalign"};
next_definition<ssize_t(int, const void*, std::size_t)> real_write{"write"};
next_definition<ssize_t(int, const iovec*, int)> real_writev{"writev"};
next_definition<ssize_t(int, const void*, std::size_t, int)> real_send{"send"};
next_definition<std::size_t(const void*, std::size_t, std::size_t, FILE*)> real_fwrite{"fwrite"};
next_definition<int(const char*, FILE*)> real_fputs{"fputs"};
next_definition<int(int, FILE*)> real_putc{"putc"};
next_definition<int(FILE*)> real_fflush{"fflush"};
next_definition<int(pthread_mutex_t*)> real_mutex_lock{"pthread_mutex_lock"};
next_definition<int(pthread_mutex_t*)> real_mutex_trylock{"pthread_mutex_trylock"};
next_definition<int(jack_client_t*, JackProcessCallback, void*)> real_set_process_callback{"jack_set_process_callback"};
next_definition<int(jack_client_t*)> real_deactivate{"jack_deactivate"};
next_definition<int(jack_client_t*)> real_client_close{"jack_client_close"};

// ---- the wrapped callbacks

struct watched_callback {
    JackProcessCallback callback;
    void* arg;
};
constexpr std::size_t watched_room = 8;
std::array<watched_callback, watched_room> watched_callbacks{};
std::atomic<std::size_t> watched_used{0};
std::atomic<unsigned long> unwatched_callbacks{0};

int watched_process(jack_nframes_t frames, void* arg) {
    const auto& watched = *static_cast<const watched_callback*>(arg);
    callbacks.fetch_add(1, std::memory_order_relaxed);
    const bool was_in_callback = std::exchange(in_callback, true);
    const int result = watched.callback(frames, watched.arg);
    in_callback = was_in_callback;
    return result;
}

// ---- the report

// addr2line's "FUNCTION\nFILE:LINE" for each offset into the module, or nothing when it cannot
// run. Its environment has no preload, so it writes no report of its own.
std::vector<std::string> addr2line(const std::string& module, const std::vector<std::uintptr_t>& offsets) {
    std::vector<std::string> args{"addr2line", "-C", "-f", "-e", module};
    for (const std::uintptr_t offset : offsets) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%zx", static_cast<std::size_t>(offset));
        args.emplace_back(hex);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "ZOR_PROBE_", 10) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "addr2line", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; !failed && (got = read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    if (failed)
        return {};
    waitpid(pid, nullptr, 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (lines.size() != 2 * offsets.size())
        return {};
    std::vector<std::string> places;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        places.push_back(lines[2 * i] + " " + lines[2 * i + 1]);
    return places;
}

// Each recorded stack, innermost first, without the probe's own frames: "MODULE+OFFSET", and the
// function and line when addr2line finds them.
std::string where_text() {
    Dl_info own{};
    dladdr(reinterpret_cast<void*>(&note_where), &own);
    struct place {
        std::string module;
        std::uintptr_t offset;
        std::string name;
    };
    std::vector<const where_record*> records;
    for (std::size_t i = 0; i < std::min(where_used.load(), where_room); ++i)
        if (where_records[i].ready.load())
            records.push_back(&where_records[i]);
    std::map<const void*, place> places;
    std::map<std::string, std::vector<const void*>> frames_by_module;
    for (const where_record* r : records)
        for (int f = 0; f < r->depth; ++f) {
            const void* frame = r->frames[static_cast<std::size_t>(f)];
            Dl_info info{};
            if (places.count(frame) || !dladdr(frame, &info) || !info.dli_fname || info.dli_fbase == own.dli_fbase)
                continue;
            // A return address points past its call: one byte back is the call's line.
            const std::uintptr_t offset =
                reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
            places[frame] = {info.dli_fname, offset, ""};
            frames_by_module[info.dli_fname].push_back(frame);
        }
    for (const auto& [module, frames] : frames_by_module) {
        std::vector<std::uintptr_t> offsets;
        for (const void* frame : frames)
            offsets.push_back(places[frame].offset);
        const std::vector<std::string> names = addr2line(module, offsets);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].compare(0, 2, "??") != 0)
                places[frames[i]].name = names[i];
    }

    std::string text;
    for (const where_record* r : records) {
        text += "where " + std::string(counter_names[r->kind]) + " " + std::to_string(r->hits.load()) + "\n";
        for (int f = 0; f < r->depth; ++f) {
            const auto found = places.find(r->frames[static_cast<std::size_t>(f)]);
            if (found == places.end())
                continue;
            const place& p = found->second;
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%zx ", static_cast<std::size_t>(p.offset));
            text += "  " + p.module.substr(p.module.rfind('/') + 1) + offset + p.name + "\n";
        }
    }
    return text;
}

void write_report() {
    const char* file = std::getenv("ZOR_PROBE_REPORT");
    if (!file)
        return;
    in_probe = true;
    const auto line = [](const char* name, unsigned long value) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %lu\n", name, value);
        return std::string(text);
    };
    std::string report = line("callbacks", callbacks.load()) + line("unwatched_callbacks", unwatched_callbacks.load());
    for (std::size_t c = 0; c < counter_count; ++c)
        report += line(counter_names[c], counts[c].load());
    unsigned long distinct = mutexes_beyond_room.load();
    for (const std::atomic<const void*>& slot : callback_mutexes)
        distinct += slot.load() != nullptr;
    report += line("distinct_mutexes", distinct);
    if (where_wanted)
        report += where_text();
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < report.size();) {
        const ssize_t written = real_write()(fd, report.data() + done, report.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    close(fd);
}

[[gnu::constructor]] void start_probe() {
    const char* where = std::getenv("ZOR_PROBE_WHERE");
    where_wanted = where && std::strcmp(where, "1") == 0;
    if (where_wanted) {
        // The first unwinding loads the unwinder: here, not on the audio thread.
        std::array<void*, 4> frames{};
        backtrace(frames.data(), static_cast<int>(frames.size()));
    }
    real_posix_memalign();
    real_aligned_alloc();
    real_memalign();
    real_write();
    real_writev();
    real_send();
    real_fwrite();
    real_fputs();
    real_putc();
    real_fflush();
    real_mutex_lock();
    real_mutex_trylock();
    real_set_process_callback();
    real_deactivate();
    real_client_close();
    std::atexit(write_report);
}

} // namespace

// ---- the interposed functions

extern "C" {

void* malloc(std::size_t size) noexcept {
    count_in_callback(malloc_calls);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    count_in_callback(calloc_calls);
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept {
    count_in_callback(realloc_calls);
    return __libc_realloc(p, size);
}

void free(void* p) noexcept {
    if (p)
        count_in_callback(free_calls);
    __libc_free(p);
}

int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
    count_in_callback(aligned_alloc_calls);
    return real_posix_memalign()(p, alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count_in_callback(aligned_alloc_calls);
    return real_aligned_alloc()(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count_in_callback(aligned_alloc_calls);
    return real_memalign()(alignment, size);
}

ssize_t write(int fd, const void* data, std::size_t size) {
    count_in_callback(write_calls);
    return real_write()(fd, data, size);
}

ssize_t writev(int fd, const iovec* parts, int part_count) {
    count_in_callback(write_calls);
    return real_writev()(fd, parts, part_count);
}

ssize_t send(int fd, const void* data, std::size_t size, int flags) {
    count_in_callback(write_calls);
    return real_send()(fd, data, size, flags);
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, FILE* stream) {
    count_in_callback(stdio_calls);
    return real_fwrite()(data, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
    count_in_callback(stdio_calls);
    return real_fputs()(text, stream);
}

int putc(int c, FILE* stream) {
    count_in_callback(stdio_calls);
    return real_putc()(c, stream);
}

int fflush(FILE* stream) {
    count_in_callback(stdio_calls);
    return real_fflush()(stream);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    note_lock(mutex);
    return real_mutex_lock()(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    note_lock(mutex);
    return real_mutex_trylock()(mutex);
}

int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* arg) {
    if (!callback)
        return real_set_process_callback()(client, callback, arg);
    const std::size_t slot = watched_used.fetch_add(1, std::memory_order_relaxed);
    if (slot >= watched_room) {
        unwatched_callbacks.fetch_add(1, std::memory_order_relaxed);
        return real_set_process_callback()(client, callback, arg);
    }
    watched_callbacks[slot] = {callback, arg};
    return real_set_process_callback()(client, &watched_process, &watched_callbacks[slot]);
}

int jack_deactivate(jack_client_t* client) {
    client_deactivated.store(true, std::memory_order_release);
    return real_deactivate()(client);
}

int jack_client_close(jack_client_t* client) {
    client_deactivated.store(true, std::memory_order_release);
    return real_client_close()(client);
}

} // extern "C"
