#include "kelm/logger.h"

#include "kelm/symbols.h"

#include <algorithm>
#include <iostream>

namespace qnw::kelm {

namespace {

template <class Lines>
auto find_line_of_this_thread(Lines& lines) {
    const std::thread::id self = std::this_thread::get_id();
    return std::find_if(lines.begin(), lines.end(), [self](const auto& line) { return line.first == self; });
}

} // namespace

std::string& logger::line_of_this_thread() {
    const auto found = find_line_of_this_thread(lines_);
    if (found != lines_.end())
        return found->second;
    return lines_.emplace_back(std::this_thread::get_id(), std::string{}).second;
}

std::string logger::take_line_of_this_thread() {
    const auto found = find_line_of_this_thread(lines_);
    if (found == lines_.end())
        return {};
    std::string line = std::move(found->second);
    lines_.erase(found);
    return line;
}

logger& logger::operator<<(const logger_line_ending&) {
    std::lock_guard<std::mutex> lock{mutex_};
    const std::string line = take_line_of_this_thread();
    std::ostream& echo = log_type_ == type::post ? std::cout : std::cerr;
    echo << line << '\n' << std::flush;
    if (owner_->initialized || k_sym_orvel.bound_object()) {
        if (log_type_ == type::post)
            orvel::object_post(owner_->host_handle(), line.c_str());
        else
            orvel::object_error(owner_->host_handle(), line.c_str());
    }
    return *this;
}

} // namespace qnw::kelm
