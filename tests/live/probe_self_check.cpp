// The process-thread probe's own check: a JACK client whose process callback makes, in its
// first cycle, one call of each kind the probe counts (and locks one mutex twice, and makes a
// C++ allocation, which the probe sees as a malloc and a free), and whose
// main thread then locks that mutex while the client is still active. Run under the probe, the
// report must count each exactly once; run alone, it only says whether the callback ran.

#include <jack/jack.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex shared_mutex;
FILE* null_stream = nullptr;
int null_descriptor = -1;
std::atomic<bool> done{false};
void* volatile kept = nullptr; // so no call is optimized away

int process(jack_nframes_t, void*) {
    if (done.load(std::memory_order_acquire))
        return 0;
    delete new int(1); // the C++ allocator takes the C library's
    kept = std::malloc(16);
    kept = std::realloc(kept, 32);
    std::free(kept);
    kept = std::calloc(1, 16);
    std::free(kept);
    kept = std::aligned_alloc(64, 64);
    std::free(kept);
    if (write(null_descriptor, "x", 1) != 1 || std::fwrite("x", 1, 1, null_stream) != 1)
        std::abort();
    shared_mutex.lock();
    shared_mutex.unlock();
    if (shared_mutex.try_lock())
        shared_mutex.unlock();
    done.store(true, std::memory_order_release);
    return 0;
}

} // namespace

int main() {
    null_stream = std::fopen("/dev/null", "w");
    if (!null_stream)
        return 2;
    std::setvbuf(null_stream, nullptr, _IONBF, 0); // a buffer would be allocated at the first write
    null_descriptor = fileno(null_stream);
    jack_client_t* client = jack_client_open("zor-probe-check", JackNoStartServer, nullptr);
    if (!client)
        return 2;
    jack_set_process_callback(client, &process, nullptr);
    if (jack_activate(client) != 0)
        return 2;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    { const std::lock_guard<std::mutex> lock(shared_mutex); }
    jack_deactivate(client);
    jack_client_close(client);
    std::fclose(null_stream);
    return done.load() ? 0 : 1;
}
