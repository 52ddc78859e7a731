#include "render/interrupt_cleanup.h"

#ifndef _WIN32
#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>

#include <unistd.h>
#endif

namespace orvel_runner {

namespace {

constexpr std::size_t slot_count = 8;

#ifndef _WIN32

static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the names");

std::array<std::atomic<const char*>, slot_count> pending_names{};

extern "C" void remove_pending_and_reraise(int signal_number) {
    for (std::atomic<const char*>& slot : pending_names)
        if (const char* name = slot.load())
            ::unlink(name);
    // SA_RESETHAND gave the signal back its default action; it ends the process once the
    // handler returns.
    ::raise(signal_number);
}

// Gives the signal that action, unless the caller has given it one of its own already.
void replace_default_action(int signal_number, void (*action)(int), int flags) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction replaced {};
    replaced.sa_handler = action;
    replaced.sa_flags = flags;
    sigemptyset(&replaced.sa_mask);
    ::sigaction(signal_number, &replaced, nullptr);
}

void install_handlers() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        replace_default_action(signal_number, remove_pending_and_reraise, SA_RESETHAND);
    // A write past the file-size limit then fails with EFBIG, which its writer reports, and the
    // temporary is removed like any that cannot be written.
    replace_default_action(SIGXFSZ, SIG_IGN, 0);
}

std::size_t claim_slot(const char* name) {
    static std::once_flag installed;
    std::call_once(installed, install_handlers);
    for (std::size_t i = 0; i < slot_count; ++i) {
        const char* free_slot = nullptr;
        if (pending_names[i].compare_exchange_strong(free_slot, name))
            return i;
    }
    throw std::length_error("more than " + std::to_string(slot_count) + " temporary files at once");
}

void release_slot(std::size_t slot) {
    pending_names[slot].store(nullptr);
}

#else

std::size_t claim_slot(const char*) {
    return slot_count;
}

void release_slot(std::size_t) {}

#endif

} // namespace

removed_if_interrupted::removed_if_interrupted(const char* name) : slot_(claim_slot(name)) {}

removed_if_interrupted::~removed_if_interrupted() {
    release_slot(slot_);
}

} // namespace orvel_runner
