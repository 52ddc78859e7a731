#pragma once

// Which threads may send through an outlet, and the host qelem that would carry a refused send
// over to the main thread.
//
// The gate is a compile-time choice per outlet. `thread_check::any`, the only check this
// framework's objects use, lets every thread through without a test, a lock or a queue; the
// trigger and its qelem exist for every outlet all the same, so other checks can defer.

#include "kelm/atoms.h"
#include "kelm/message_type.h"
#include "orvel_api.h"

namespace qnw::kelm {

enum class thread_check : int { main = 0, timer = 1, main_or_timer = 2, any = 3 };

enum class thread_action : int { none = 0 };

template <thread_check check>
bool outlet_call_is_safe() noexcept {
    if constexpr (check == thread_check::main)
        return orvel::systhread_ismainthread() != 0;
    else if constexpr (check == thread_check::timer)
        return orvel::systhread_istimerthread() != 0;
    else if constexpr (check == thread_check::main_or_timer)
        return orvel::systhread_ismainthread() != 0 || orvel::systhread_istimerthread() != 0;
    else
        return true;
}

template <class Payload, thread_check check>
class thread_trigger;

template <class Trigger>
void thread_trigger_callback(void* trigger) {
    static_cast<Trigger*>(trigger)->callback();
}

template <class Payload, thread_check check>
class thread_trigger {
public:
    Payload handle{};
    orvel::t_qelem* qelem;

    thread_trigger()
        : qelem{orvel::qelem_new(this, reinterpret_cast<orvel::method>(&thread_trigger_callback<thread_trigger>))} {}
    virtual ~thread_trigger() { orvel::qelem_free(qelem); }
    thread_trigger(const thread_trigger&) = delete;
    thread_trigger& operator=(const thread_trigger&) = delete;

    virtual void callback() = 0;
    virtual void push(message_type type, const atoms& values) = 0;
};

template <thread_check check, thread_action action>
class outlet_queue : public thread_trigger<void*, check> {
public:
    static_assert(check == thread_check::any && action == thread_action::none,
                  "only outlets that every thread may use are built");
    void callback() override {}
    void push(message_type, const atoms&) override {}
};

} // namespace qnw::kelm
