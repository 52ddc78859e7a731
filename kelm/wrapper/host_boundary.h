#pragma once

// Where the host calls into a plug-in. The host interface is C, so no exception may cross it:
// with the compiler runtime linked into the plug-in, one that tried would end the host's
// process. Every routine the host calls runs its body through `at_host_boundary`, which posts
// what was thrown to the host console as an error of the object and answers the host with a
// fallback.

#include "orvel_api.h"

#include <exception>
#include <utility>

namespace qnw::kelm {

// The console line of an error that stopped at the boundary: the exception's own text.
inline void post_stopped_error(orvel::t_object* self, const char* text) noexcept {
    orvel::object_error(self, text);
}

// Runs body(); what it throws is posted as an error of `self` (null: of no object).
template <class Body>
void at_host_boundary(orvel::t_object* self, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        post_stopped_error(self, error.what());
    } catch (...) {
        post_stopped_error(self, "unknown error");
    }
}

// The same for a body with a result, which is `fallback` when the body throws.
template <class Result, class Body>
Result at_host_boundary(orvel::t_object* self, Result fallback, Body&& body) noexcept {
    Result result = fallback;
    at_host_boundary(self, [&] { result = std::forward<Body>(body)(); });
    return result;
}

// While a creation has the host apply its attribute arguments, what a setter throws is kept
// here instead of posted, and the creation fails with it once the host has returned.
class creation_errors {
public:
    creation_errors() noexcept : outer_{current_} { current_ = this; }
    ~creation_errors() { current_ = outer_; }
    creation_errors(const creation_errors&) = delete;
    creation_errors& operator=(const creation_errors&) = delete;

    // The scope of the creation running on this thread, if any.
    static creation_errors* current() noexcept { return current_; }

    void keep(std::exception_ptr error) noexcept {
        if (!first_)
            first_ = std::move(error);
    }
    void rethrow_first() const {
        if (first_)
            std::rethrow_exception(first_);
    }

private:
    // Read by attribute setters only, never on the way of a note message: a loaded plug-in's
    // thread-local storage is given to a thread on its first use there, which may allocate.
    inline static thread_local creation_errors* current_ = nullptr;
    creation_errors* outer_;
    std::exception_ptr first_;
};

} // namespace qnw::kelm
