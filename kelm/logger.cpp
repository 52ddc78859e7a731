/*
 * Keeps one unfinished line per thread and sends it out when it ends. Pieces go to the stream that
 * stream_of_this_thread finds or makes; the line ending takes that stream off the list, echoes its
 * text and then posts it to the host if there is one to post to. The list's lock and the echo's
 * lock are never held together, and neither is held during the post.
 */
#include "kelm/logger.h"

#include "kelm/symbols.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <tuple>

namespace qnw::kelm {

namespace {

// Every logger echoes to the same two process streams; one lock, held for the write alone,
// keeps each echoed line whole.
std::mutex standard_streams_mutex;

template <class Lines>
auto find_line_of_this_thread(Lines& lines) {
    const std::thread::id self = std::this_thread::get_id();
    return std::find_if(lines.begin(), lines.end(), [self](const auto& line) { return line.first == self; });
}

} // namespace

std::ostringstream& logger::stream_of_this_thread() {
    std::lock_guard<std::mutex> lock{mutex_};
    const auto found = find_line_of_this_thread(lines_);
    if (found != lines_.end())
        return found->second;
    return lines_
        .emplace_back(std::piecewise_construct, std::forward_as_tuple(std::this_thread::get_id()),
                      std::forward_as_tuple())
        .second;
}

logger& logger::operator<<(const logger_line_ending&) {
    // Declared outside the locked block so that the stream outlives it and can be read without the
    // lock.
    std::list<line_in_progress> ended;
    {
        std::lock_guard<std::mutex> lock{mutex_};
        const auto found = find_line_of_this_thread(lines_);
        if (found != lines_.end())
            ended.splice(ended.end(), lines_, found);
    }
    // Ending a line that was never begun gives an empty line, not an error.
    const std::string line = ended.empty() ? std::string{} : ended.front().second.str();

    {
        std::lock_guard<std::mutex> lock{standard_streams_mutex};
        std::ostream& echo = log_type_ == type::post ? std::cout : std::cerr;
        echo << line << '\n' << std::flush;
    }
    if (owner_->initialized || k_sym_orvel.bound_object()) {
        if (log_type_ == type::post)
            orvel::object_post(owner_->host_handle(), line.c_str());
        else
            orvel::object_error(owner_->host_handle(), line.c_str());
    }
    return *this;
}

} // namespace qnw::kelm
