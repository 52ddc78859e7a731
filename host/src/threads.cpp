// Threads: which thread is the host's main thread and which its timer thread, the timer
// thread itself, and running code on either, on a fresh thread or on the caller's own.
//
// The main thread is whichever thread called start(); there is no main loop of its own: the
// tests turn it (qelems.cpp). The timer thread is the host's own worker. It runs what it is
// handed, one job at a time in the order handed, and the caller waits for each job. A real
// host's timer thread also runs scheduled clocks; the stand-in has no clock API, so its timer
// thread runs only what tests hand it. Both identities are atomics, read by systhread_* on any
// thread without a lock.

#include "lifecycle.h"

#include "orvel_host/threads.h"

#include "orvel_api.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orvel_host {
namespace {

std::atomic<std::thread::id> main_id{};
std::atomic<std::thread::id> timer_id{};

class timer_thread {
public:
    ~timer_thread() { stop(); } // at process exit, when stop() was not called

    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (worker_.joinable())
            return;
        stopping_ = false;
        worker_ = std::thread([this] { loop(); });
        timer_id = worker_.get_id();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!worker_.joinable())
                return;
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        worker_ = std::thread();
        timer_id = std::thread::id();
    }

    // Runs fn on the timer thread and waits for it; rethrows what fn threw.
    void run(const std::function<void()>& fn) {
        job j{&fn, nullptr, false};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!worker_.joinable())
                throw std::logic_error("run_on(thread::timer): the host is not started");
            jobs_.push_back(&j);
        }
        wake_.notify_all();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&j] { return j.done; });
        if (j.error)
            std::rethrow_exception(j.error);
    }

private:
    struct job {
        const std::function<void()>* fn;
        std::exception_ptr error;
        bool done = false;
    };

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return; // stopping, and nothing left to run
            job* j = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            try {
                (*j->fn)();
            } catch (...) {
                j->error = std::current_exception();
            }
            lock.lock();
            j->done = true;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<job*> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

timer_thread& timer() {
#if defined(_WIN32)
    static timer_thread& t = *new timer_thread; // never destroyed: see stop_timer_at_process_exit()
#else
    static timer_thread t;
#endif
    return t;
}

#if defined(_WIN32)
// Windows ends the other threads of an exiting process before it unloads the DLLs, and the C
// runtime gives a DLL exit functions and static objects of its own that run only then: too late
// to stop the worker in order. A worker cut off in its wait leaves its mutex and condition
// variables unusable (and 32-bit processes under wine at times crash on the way out), so they
// are never destroyed. The process's C runtime runs the exit functions registered with it while
// every thread still runs; the host registers the stop there, once.
void stop_timer_at_process_exit() {
    static const bool registered = [] {
        using exit_function = void (*)();
        using register_exit_function = int (*)(exit_function);
        const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
        const auto register_exit =
            runtime
                ? reinterpret_cast<register_exit_function>(reinterpret_cast<void*>(GetProcAddress(runtime, "atexit")))
                : nullptr;
        return register_exit && register_exit([] { timer().stop(); }) == 0;
    }();
    static_cast<void>(registered);
}
#endif

bool on_main() {
    return std::this_thread::get_id() == main_id.load();
}

bool on_timer() {
    return std::this_thread::get_id() == timer_id.load();
}

} // namespace

void lifecycle::start_threads() {
    const std::thread::id none{};
    const std::thread::id current = main_id.load();
    if (current != none && current != std::this_thread::get_id())
        throw std::logic_error("start(): the host runs already, with another main thread");
    main_id = std::this_thread::get_id();
    timer().start();
#if defined(_WIN32)
    stop_timer_at_process_exit();
#endif
}

void lifecycle::stop_threads() {
    timer().stop();
    main_id = std::thread::id();
}

void run_on(thread where, std::function<void()> fn) {
    if (!fn)
        return;
    switch (where) {
    case thread::main:
        if (!on_main())
            throw std::logic_error("run_on(thread::main) called off the main thread");
        fn();
        return;
    case thread::timer:
        if (on_timer())
            fn();
        else
            timer().run(fn);
        return;
    case thread::other: {
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error)
            std::rethrow_exception(error);
        return;
    }
    case thread::calling:
        fn();
        return;
    }
}

} // namespace orvel_host

long qnw::orvel::systhread_ismainthread(void) {
    const std::thread::id id = orvel_host::main_id.load();
    return id != std::thread::id() && id == std::this_thread::get_id() ? 1 : 0;
}

long qnw::orvel::systhread_istimerthread(void) {
    const std::thread::id id = orvel_host::timer_id.load();
    return id != std::thread::id() && id == std::this_thread::get_id() ? 1 : 0;
}
