#pragma once

// Temporary files that an interrupted run removes. Output files are made complete beside their
// final names and renamed into place last; when SIGINT, SIGTERM or SIGHUP ends the process in
// between, a handler unlinks every name still registered and then lets the signal end the
// process as it would have, with its default action.
//
// A write past the process's file-size limit raises SIGXFSZ, which would end the process the same
// way; it is ignored instead, so that the write fails and its writer removes the temporary.
//
// A signal handler may only make async-signal-safe calls, so the names sit in a fixed table of
// lock-free atomic pointers that registrations claim and release without a lock; the strings
// belong to the registrations. The handler is installed with the first registration, and only
// for a signal that has its default action: one the caller ignores (nohup) or handles itself
// stays as it was, SIGXFSZ too.
//
// Windows runs its console control handlers on a thread of their own, while the file may still
// be open for writing, so there names are not registered and an interrupted run may leave its
// temporary file behind.

#include <cstddef>

namespace orvel_runner {

// Registers a temporary file for removal on an interrupt, until destroyed. `name` must stay
// valid as long. Register before the file is created, and destroy the registration only once
// the file is renamed or removed, so that no moment is left uncovered. Throws std::length_error
// when the table is full (more files pending at once than the runner ever writes).
class removed_if_interrupted {
public:
    explicit removed_if_interrupted(const char* name);
    ~removed_if_interrupted();
    removed_if_interrupted(const removed_if_interrupted&) = delete;
    removed_if_interrupted& operator=(const removed_if_interrupted&) = delete;

private:
    std::size_t slot_;
};

} // namespace orvel_runner
