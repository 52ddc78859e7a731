#pragma once

// Outlets: a member that sends values out of the object, on the calling thread, at once.
//
// `send` asks the outlet's thread gate and hands the value straight to the host, which runs
// the patch downstream before it returns; two sends therefore reach the patch in call order.
// For `thread_check::any` the gate is a constant: the integer path takes no lock and allocates
// nothing.

#include "kelm/port.h"
#include "kelm/thread_trigger.h"

#include <cstddef>
#include <string>

namespace qnw::kelm {

class outlet_base : public port {
public:
    virtual void create() = 0;

protected:
    using port::port;
    ~outlet_base() = default;
};

template <thread_check check = thread_check::any, thread_action action = thread_action::none>
class outlet final : public outlet_base {
public:
    atoms buffer;
    outlet_queue<check, action> queue;

    outlet(object_base* owner, std::string description, std::string type = "", std::size_t size = 1)
        : outlet_base{owner, std::move(description), std::move(type)} {
        owner->outlets.push_back(this);
        buffer.reserve(size);
    }

    void create() override {
        instance = orvel::outlet_new(owner->host_handle(), type.empty() ? nullptr : type.c_str());
        queue.handle = instance;
    }

    void send(orvel::t_atom_long value) const {
        if (outlet_call_is_safe<check>())
            orvel::outlet_int(instance, value);
    }
};

} // namespace qnw::kelm
