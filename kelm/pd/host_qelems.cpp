// Threads and qelems: the host's main thread is Pd's, and a qelem is a Pd clock.
//
// Pd runs every object on its scheduler's thread, so that is the thread the host calls main;
// Pd has no timer thread apart from it. A qelem set on Pd's thread runs at the scheduler's
// next turn; set from any other thread, its clock is set under Pd's lock (pd_bridge.h), and it
// runs on Pd's thread all the same. Sets before its turn collapse into one run, and a freed
// qelem never runs. What its routine throws stops at the qelem, as a console error.

#include "kelm/pd/host_side.h"

#include <exception>

struct qnw::orvel::t_qelem {
    void* context;
    qelem_routine fn;
    qnw::kelm::pd::clock* clock;
};

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

void qelem_ran(void* q) {
    const t_qelem& due = *static_cast<const t_qelem*>(q);
    try {
        if (due.fn)
            due.fn(due.context);
    } catch (const std::exception& error) {
        post_error(nullptr, error.what());
    } catch (...) {
        post_error(nullptr, "unknown error");
    }
}

} // namespace
} // namespace qnw::kelm::pd

long qnw::orvel::systhread_ismainthread(void) {
    return qnw::kelm::pd::on_pd_thread() ? 1 : 0;
}

long qnw::orvel::systhread_istimerthread(void) {
    return 0;
}

t_qelem* qnw::orvel::qelem_new(void* context, method fn) {
    auto* q = new t_qelem{context, reinterpret_cast<qelem_routine>(fn), nullptr};
    q->clock = qnw::kelm::pd::make_clock(&qnw::kelm::pd::qelem_ran, q);
    return q;
}

void qnw::orvel::qelem_set(t_qelem* q) {
    if (q)
        qnw::kelm::pd::set_clock(q->clock);
}

void qnw::orvel::qelem_free(t_qelem* q) {
    if (!q)
        return;
    qnw::kelm::pd::free_clock(q->clock);
    delete q;
}
