// Thread identity and running code on the host's threads.

#include "host_session.h"

#include <stdexcept>
#include <thread>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::HostSession;

class Threads : public HostSession {};

TEST_F(Threads, MainTimerAndOtherThreadsKnowWhoTheyAre) {
    EXPECT_EQ(systhread_ismainthread(), 1);
    EXPECT_EQ(systhread_istimerthread(), 0);
    // Starting at -1 tells a function that never ran from one that answered 0.
    long main = -1, timer = -1;
    // run_on waits for the function to finish, which is why locals can be captured by reference
    // and read straight afterwards.
    orvel_host::run_on(orvel_host::thread::timer, [&] {
        main = systhread_ismainthread();
        timer = systhread_istimerthread();
    });
    EXPECT_EQ(main, 0);
    EXPECT_EQ(timer, 1);
    orvel_host::run_on(orvel_host::thread::other, [&] {
        main = systhread_ismainthread();
        timer = systhread_istimerthread();
    });
    EXPECT_EQ(main, 0);
    EXPECT_EQ(timer, 0);
    std::thread::id first, second;
    orvel_host::run_on(orvel_host::thread::timer, [&] { first = std::this_thread::get_id(); });
    orvel_host::run_on(orvel_host::thread::timer, [&] {
        second = std::this_thread::get_id();
        // Queuing this call and waiting for it would block the timer thread on itself, so it has
        // to run in place.
        orvel_host::run_on(orvel_host::thread::timer, [] {}); // from the timer thread itself: at once
    });
    EXPECT_EQ(first, second); // one timer thread
    EXPECT_NE(first, std::this_thread::get_id());
}

// The calling role changes neither the thread nor its identity: on a plain std::thread the code
// runs there, and that thread counts as neither main nor timer.
TEST_F(Threads, CallingRunsAtOnceOnTheCallersOwnThread) {
    std::thread::id ran_on;
    orvel_host::run_on(orvel_host::thread::calling, [&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    std::thread::id worker_id;
    long main = -1, timer = -1;
    std::thread worker([&] {
        worker_id = std::this_thread::get_id();
        orvel_host::run_on(orvel_host::thread::calling, [&] {
            ran_on = std::this_thread::get_id();
            main = systhread_ismainthread();
            timer = systhread_istimerthread();
        });
    });
    worker.join();
    EXPECT_EQ(ran_on, worker_id);
    EXPECT_EQ(main, 0);
    EXPECT_EQ(timer, 0);
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::calling, [] { throw std::runtime_error("c"); }),
                 std::runtime_error);
}

TEST_F(Threads, ExceptionsComeBackToTheCaller) {
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::timer, [] { throw std::runtime_error("t"); }),
                 std::runtime_error);
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::other, [] { throw std::runtime_error("o"); }),
                 std::runtime_error);
    // Another thread cannot hand work to the main thread: the inner call throws instead of
    // queuing, and the outer run_on carries the exception back here.
    EXPECT_THROW(
        orvel_host::run_on(orvel_host::thread::other, [] { orvel_host::run_on(orvel_host::thread::main, [] {}); }),
        std::logic_error);
}

TEST_F(Threads, OnlyTheMainThreadStartsTheRunningHost) {
    orvel_host::start(); // again on the main thread: nothing happens
    EXPECT_TRUE(orvel_host::running());
    // The refusal holds even though the host is already running, when the same call on the main
    // thread does nothing.
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::other, [] { orvel_host::start(); }), std::logic_error);
}

// Uses no fixture, since it starts and stops the host itself. Stopping takes the main role away
// from this thread and makes run_on for the timer throw; starting again in the same process
// restores both.
TEST(ThreadsStopped, StopEndsTheRolesAndUnbindsTheApplication) {
    orvel_host::start();
    orvel_host::stop();
    EXPECT_FALSE(orvel_host::running());
    EXPECT_EQ(systhread_ismainthread(), 0);
    EXPECT_EQ(gensym("orvel")->s_thing, nullptr);
    EXPECT_EQ(orvel_host::application(), nullptr);
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::timer, [] {}), std::logic_error);
    orvel_host::start();
    EXPECT_EQ(systhread_ismainthread(), 1);
    // Starts at 0, so only the function running on the timer thread can make it 1.
    long timer = 0;
    orvel_host::run_on(orvel_host::thread::timer, [&] { timer = systhread_istimerthread(); });
    EXPECT_EQ(timer, 1);
}

} // namespace
