#pragma once

// Console lines of an object: built piece by piece with <<, ended with `endl`.
//
// Ending a line echoes it to standard output (post) or standard error (error) and, when the
// object lives in a running host, posts it to the host console as that object's line, verbatim.
//
// Each thread building a line has a text stream of its own, made for the line and dropped when
// it ends, so manipulators such as std::hex or std::setprecision apply to the rest of that line
// and to nothing else, and lines written from two threads at once never mix. The logger's lock
// guards only the list of lines in progress: a value is formatted into its thread's stream
// outside it, and ending a line takes the stream out under the lock and releases it before the
// line is written and posted. So a console that writes to the same object again from within
// the post (a patch reacting to an error line) simply begins a new line.

#include "kelm/object_base.h"

#include <list>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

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
        stream_of_this_thread() << value;
        return *this;
    }

    logger& operator<<(const logger_line_ending&);

private:
    using line_in_progress = std::pair<std::thread::id, std::ostringstream>;

    // Only the calling thread touches the stream it gets; the list keeps it in place while
    // other threads begin and end their lines.
    std::ostringstream& stream_of_this_thread();

    object_base* owner_;
    type log_type_;
    std::mutex mutex_;
    std::list<line_in_progress> lines_;
};

} // namespace qnw::kelm
