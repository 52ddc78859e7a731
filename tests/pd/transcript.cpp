#include "transcript.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zor::testing {
namespace {

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// "error NAME: TEXT" and "post NAME: TEXT" as "error: TEXT" and "post: TEXT".
std::string without_box_name(const std::string& line, const std::string& kind) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
        return line;
    return kind + line.substr(colon);
}

} // namespace

std::string pd_numbers(const std::string& line) {
    std::istringstream words(line);
    std::string result;
    for (std::string word; words >> word;) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (!word.empty() && *end == '\0' && word.find_first_of("0123456789") != std::string::npos) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", value);
            word = text;
        }
        result += (result.empty() ? "" : " ") + word;
    }
    return result;
}

std::vector<std::string> runner_transcript(const std::string& printed) {
    std::vector<std::string> transcript;
    for (const std::string& line : lines_of(printed)) {
        if (starts_with(line, "out ") || starts_with(line, "attr "))
            transcript.push_back(pd_numbers(line));
        else if (starts_with(line, "error"))
            transcript.push_back(without_box_name(line, "error"));
        else if (starts_with(line, "post "))
            transcript.push_back(without_box_name(line, "post"));
        else
            transcript.push_back("post: " + line); // what a plug-in printed itself
    }
    return transcript;
}

std::string pd_console_line(const std::string& line) {
    for (const char* error : {"error: ", "verbose(0): ", "verbose(1): "})
        if (starts_with(line, error))
            return "error: " + line.substr(std::string(error).size());
    return "post: " + line;
}

std::vector<std::string> errors_of(const std::vector<std::string>& transcript) {
    std::vector<std::string> errors;
    for (const std::string& line : transcript)
        if (starts_with(line, "error: "))
            errors.push_back(line);
    return errors;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zor::testing
