#include "chain/host_watch.h"

#include "chain/sent_values.h"

#include <utility>

namespace orvel_runner {

namespace {

// The watch whose observers the host calls now. Changed on the main thread only.
host_watch* current = nullptr;

} // namespace

host_watch::host_watch(outlet_observer outlets, console_observer console)
    : outlets_(std::move(outlets)), console_(std::move(console)), replaced_(current) {
    install();
}

host_watch::~host_watch() {
    current = replaced_;
    if (replaced_) {
        replaced_->install();
        return;
    }
    orvel_host::observe_outlets(nullptr);
    orvel_host::observe_console(nullptr);
}

void host_watch::install() {
    current = this;
    if (!outlets_ && !replaced_) // nobody to hand the others to: the shortest path for a render
        orvel_host::observe_outlets([](const orvel_host::sent_value& v) { collect(v); });
    else
        orvel_host::observe_outlets([this](const orvel_host::sent_value& v) {
            if (!collect(v))
                outlet(v);
        });
    orvel_host::observe_console([this](const orvel_host::console_line& line) { console(line); });
}

void host_watch::outlet(const orvel_host::sent_value& v) const {
    if (outlets_)
        outlets_(v);
    else if (replaced_)
        replaced_->outlet(v);
}

void host_watch::console(const orvel_host::console_line& line) const {
    if (console_)
        console_(line);
    else
        pass_on(line);
}

void host_watch::pass_on(const orvel_host::console_line& line) const {
    if (replaced_)
        replaced_->console(line);
}

} // namespace orvel_runner
