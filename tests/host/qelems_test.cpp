// Qelems and the main loop.

#include "host_session.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::HostSession;

class Qelems : public HostSession {};

struct counter {
    int runs = 0;
    // Sum of the main-thread answers, so it equals runs only if every run was on the main thread.
    long on_main = 0;
    t_qelem* other = nullptr; // freed by this one's function, when set
    t_qelem* self = nullptr;  // set again by this one's function, when set
};

void count(void* context) {
    auto* c = static_cast<counter*>(context);
    ++c->runs;
    c->on_main += systhread_ismainthread();
    if (c->other) {
        qelem_free(c->other);
        // Cleared so that a later run does not free the same qelem twice.
        c->other = nullptr;
    }
    if (c->self)
        qelem_set(c->self);
}

method fn() {
    return reinterpret_cast<method>(&count);
}

// Three sets, one of them from the timer thread, collapse into a single pending entry, and the
// second turn shows that running it also used it up.
TEST_F(Qelems, SetsBeforeATurnRunOnceOnTheMainThread) {
    counter c;
    t_qelem* q = qelem_new(&c, fn());
    qelem_set(q);
    qelem_set(q);
    orvel_host::run_on(orvel_host::thread::timer, [q] { qelem_set(q); });
    EXPECT_EQ(c.runs, 0); // not before the turn
    EXPECT_EQ(orvel_host::pending_qelems(), 1u);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 1);
    EXPECT_EQ(c.on_main, 1);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 1);
    qelem_free(q);
}

TEST_F(Qelems, AQelemSetDuringATurnRunsAtTheNext) {
    counter c;
    t_qelem* q = qelem_new(&c, fn());
    c.self = q;
    qelem_set(q);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 1);
    // The first run set the qelem again, so one run is still due. Clearing self makes that run the
    // last; otherwise the qelem would be pending again and the idle check below could not return
    // 0.
    c.self = nullptr;
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 2);
    EXPECT_EQ(orvel_host::run_main_loop_until_idle(), 0u);
    qelem_free(q);
}

TEST_F(Qelems, AFreedQelemNeverRuns) {
    counter c;
    t_qelem* q = qelem_new(&c, fn());
    qelem_set(q);
    qelem_free(q);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 0);
    qelem_set(nullptr); // null is a no-op
    qelem_free(nullptr);
}

TEST_F(Qelems, AQelemFreedByAnotherDuringTheTurnNeverRuns) {
    counter first, second;
    t_qelem* q1 = qelem_new(&first, fn());
    t_qelem* q2 = qelem_new(&second, fn());
    // When q1 runs, q2 is already pending in the same turn, so freeing it must also withdraw it
    // from the turn under way. Only q1 is left to free at the end.
    first.other = q2;
    qelem_set(q1);
    qelem_set(q2); // in the same turn, after q1
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
    qelem_free(q1);
}

TEST_F(Qelems, TheMainLoopTurnsOnlyOnTheMainThread) {
    // The exception is thrown on the timer thread and reaches this one through run_on.
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::timer, [] { orvel_host::run_main_loop_turn(); }),
                 std::logic_error);
    EXPECT_THROW(orvel_host::run_on(orvel_host::thread::other, [] { orvel_host::run_main_loop_turn(); }),
                 std::logic_error);
}

// Four threads make 8000 sets in all while the main thread keeps turning the loop. Sets may merge,
// so the number of runs is only bounded: at least one, and no more than the turns taken.
TEST_F(Qelems, SetsFromOtherThreadsAreSafeAgainstTurns) {
    std::atomic<int> runs{0};
    auto bump = [](void* context) { ++*static_cast<std::atomic<int>*>(context); };
    // The plus sign turns the captureless lambda into a plain function pointer, which the cast to
    // method needs.
    t_qelem* q = qelem_new(&runs, reinterpret_cast<method>(+bump));
    std::atomic<bool> done{false};
    std::vector<std::thread> setters;
    for (int t = 0; t < 3; ++t)
        setters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                qelem_set(q);
        });
    // run_on returns only when its function has finished, so it is called from a separate thread
    // to leave the main thread free to turn the loop.
    std::thread timer([&] {
        orvel_host::run_on(orvel_host::thread::timer, [&] {
            for (int i = 0; i < 2000; ++i)
                qelem_set(q);
        });
    });
    int turns = 0;
    // Joining happens here because the main thread would stop turning if it waited for the setters
    // itself.
    std::thread watcher([&] {
        for (auto& s : setters)
            s.join();
        timer.join();
        done = true;
    });
    while (!done) {
        orvel_host::run_main_loop_turn();
        ++turns;
    }
    watcher.join();
    // A set can land after the loop's last turn and before done is seen; this turn picks it up, so
    // nothing is pending below.
    orvel_host::run_main_loop_turn();
    ++turns;
    EXPECT_GE(runs.load(), 1);
    EXPECT_LE(runs.load(), turns); // at most once a turn
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);
    qelem_free(q);
}

TEST_F(Qelems, ResetForgetsSetQelems) {
    counter c;
    t_qelem* q = qelem_new(&c, fn());
    qelem_set(q);
    // Reset drops the pending set but not the qelem, which stays usable and still has to be freed.
    orvel_host::reset();
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 0);
    qelem_set(q); // and it can be set again
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(c.runs, 1);
    qelem_free(q);
}

} // namespace
