// Qelems and the main loop: work set from any thread that runs later, once, on the main thread.
//
// A qelem is a function with its context. Setting it puts it in the queue unless it waits there
// already, so sets before its turn collapse into one run. A turn of the main loop takes the
// queue as it stands when the turn begins (the batch) and runs each qelem of the batch once, in
// the order set; a qelem set during the turn, its own function included, waits for the next
// turn. Freeing a qelem takes it out of the queue and out of the batch being run, so a freed
// qelem never runs, also when another qelem of the same turn frees it.
//
// One lock guards the queue, the batch and the flags; qelem functions run outside it, so they
// may set and free qelems. qelem_set from the timer or any other thread is safe against a turn
// running on the main thread.

#include "lifecycle.h"

#include "orvel_host/threads.h"

#include "orvel_api.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <vector>

struct qnw::orvel::t_qelem {
    void* context;
    qelem_routine fn;
    bool queued; // in the queue or in the batch being run, and not run yet
};

using namespace qnw::orvel;

namespace orvel_host {
namespace {

struct main_loop {
    std::mutex mutex;
    std::vector<t_qelem*> queue; // set, waiting for the next turn, in the order set
    std::vector<t_qelem*> batch; // the turn being run; a slot is null once run or freed
    bool in_turn = false;
};

main_loop& loop() {
    static auto* l = new main_loop; // qelems may be freed while the process exits
    return *l;
}

void drop(std::vector<t_qelem*>& qs, t_qelem* q) {
    qs.erase(std::remove(qs.begin(), qs.end(), q), qs.end());
}

} // namespace

void run_main_loop_turn() {
    if (!systhread_ismainthread())
        throw std::logic_error("run_main_loop_turn() called off the main thread");
    main_loop& l = loop();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.in_turn)
            throw std::logic_error("run_main_loop_turn() called from within a turn");
        l.in_turn = true;
        l.batch.swap(l.queue); // the queue is empty now: sets from here on wait for the next turn
    }
    for (std::size_t i = 0;; ++i) {
        void* context = nullptr;
        qelem_routine fn = nullptr;
        {
            std::lock_guard<std::mutex> lock(l.mutex);
            if (i >= l.batch.size()) {
                l.batch.clear();
                l.in_turn = false;
                return;
            }
            t_qelem* q = l.batch[i];
            if (!q)
                continue; // freed meanwhile
            l.batch[i] = nullptr;
            q->queued = false; // a set from now on queues it for the next turn
            context = q->context;
            fn = q->fn;
        }
        try {
            if (fn)
                fn(context);
        } catch (...) {
            std::lock_guard<std::mutex> lock(l.mutex);
            std::vector<t_qelem*> rest; // what the turn did not reach waits for the next turn
            for (std::size_t j = i + 1; j < l.batch.size(); ++j)
                if (l.batch[j])
                    rest.push_back(l.batch[j]);
            l.queue.insert(l.queue.begin(), rest.begin(), rest.end());
            l.batch.clear();
            l.in_turn = false;
            throw;
        }
    }
}

std::size_t run_main_loop_until_idle(std::size_t max_turns) {
    std::size_t turns = 0;
    while (turns < max_turns && pending_qelems() > 0) {
        run_main_loop_turn();
        ++turns;
    }
    return turns;
}

std::size_t pending_qelems() {
    main_loop& l = loop();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.queue.size();
}

void lifecycle::clear_pending_qelems() {
    main_loop& l = loop();
    std::lock_guard<std::mutex> lock(l.mutex);
    for (t_qelem* q : l.queue)
        q->queued = false;
    l.queue.clear();
}

} // namespace orvel_host

t_qelem* qnw::orvel::qelem_new(void* context, method fn) {
    return new t_qelem{context, reinterpret_cast<qelem_routine>(fn), false};
}

void qnw::orvel::qelem_set(t_qelem* q) {
    if (!q)
        return;
    orvel_host::main_loop& l = orvel_host::loop();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (q->queued)
        return;
    q->queued = true;
    l.queue.push_back(q);
}

void qnw::orvel::qelem_free(t_qelem* q) {
    if (!q)
        return;
    orvel_host::main_loop& l = orvel_host::loop();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        orvel_host::drop(l.queue, q);
        std::replace(l.batch.begin(), l.batch.end(), q, static_cast<t_qelem*>(nullptr));
    }
    delete q;
}
