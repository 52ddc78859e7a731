#pragma once

// Console lines of an object: built piece by piece with <<, ended with `endl`.
//
// Ending a line echoes it to standard output (post) or standard error (error) and, when the
// object lives in a running host, posts it to the host console as that object's line, verbatim.
// Each thread builds its own line, so lines written to one logger from two threads at once
// never mix; a lock per logger guards the lines in progress and keeps finished lines whole.

#include "kelm/object_base.h"

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qnw::kelm {

struct logger_line_ending {};
inline constexpr logger_line_ending endl{};

class logger {
public:
    enum class type { post = 0, error = 1 };

    logger(object_base* owner, type kind) noexcept : owner_{owner}, log_type_{kind} {}
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    template <class T>
    logger& operator<<(const T& value) {
        std::ostringstream piece;
        piece << value;
        std::lock_guard<std::mutex> lock{mutex_};
        line_of_this_thread() += piece.str();
        return *this;
    }

    logger& operator<<(const logger_line_ending&);

private:
    std::string& line_of_this_thread();
    std::string take_line_of_this_thread();

    object_base* owner_;
    type log_type_;
    std::mutex mutex_;
    std::vector<std::pair<std::thread::id, std::string>> lines_; // lines in progress, one per thread
};

} // namespace qnw::kelm
