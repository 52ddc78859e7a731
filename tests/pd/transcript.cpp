/*
 * Brings the output of orvel-host and of Pd into one form, so that the two can be compared line by
 * line. Both readers split the text with lines_of, tell a line's kind by how it starts and pass
 * errors through error_line, which makes them read alike. The runner's values get Pd's number
 * format here, while the caller's print_reader makes the lines of Pd's prints. Nothing is kept
 * between calls.
 */
#include "transcript.h"

#include "pd_classes.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zor::testing {
namespace {

bool starts_with(const std::string& text, const std::string& start) {
    // compare stops at the text's end, so a text shorter than `start` is simply unequal.
    return text.compare(0, start.size(), start) == 0;
}

// An error's text without the class's name it may start with.
std::string error_line(const std::string& text) {
    const std::size_t colon = text.find(": ");
    // The start is cut only if it names a played class, so an error with a colon of its own stays
    // whole.
    if (colon != std::string::npos && played_classes.count(text.substr(0, colon)) != 0)
        return "error: " + text.substr(colon + 2);
    return "error: " + text;
}

// "KIND NAME: TEXT" (a box's console line) or "KIND: TEXT": the text.
std::string console_text(const std::string& line) {
    // The cut is at the first colon, so later ones stay: "error k: a: b" gives "a: b".
    const std::size_t colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

} // namespace

std::string pd_numbers(const std::string& line) {
    std::istringstream words(line);
    std::string result;
    for (std::string word; words >> word;) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod also reads words such as inf and nan, hence the demand for a digit, and the whole
        // word has to be used up: 0.50 becomes 0.5, while 3rd stays.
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
            transcript.push_back(error_line(console_text(line)));
        else if (starts_with(line, "post"))
            transcript.push_back("post: " + console_text(line));
        else
            transcript.push_back("post: " + line); // what a plug-in printed itself
    }
    return transcript;
}

std::vector<std::string> pd_transcript(const std::string& printed, const print_reader& print_line) {
    std::vector<std::string> transcript;
    for (std::string line : lines_of(printed)) {
        // On a blank line nothing is found, and npos + 1 is 0, so the whole line is erased.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        const std::size_t colon = line.find(": ");
        std::optional<std::string> from_print;
        // Pd's own "error: TEXT" has the shape of a print named error, so the reader must return
        // nothing for it, or it never gets to the console part below.
        if (colon != std::string::npos)
            from_print = print_line(line.substr(0, colon), line.substr(colon + 2));
        if (from_print) {
            transcript.push_back(*from_print);
            continue;
        }
        // A line is a post until a prefix says otherwise. An object's own copy of its error
        // therefore enters as a post, and is taken out when the matching console error comes
        // directly after it.
        std::string console = "post: " + line;
        for (const std::string error : {"error: ", "verbose(0): ", "verbose(1): "})
            if (starts_with(line, error))
                console = error_line(line.substr(error.size()));
        // The object's own copy of the error that follows it.
        if (starts_with(console, "error: ") && !transcript.empty() && transcript.back() == "post: " + console.substr(7))
            transcript.pop_back();
        transcript.push_back(console);
    }
    return transcript;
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
    // A last line without a line end still counts, and a line end at the close of the text adds no
    // empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zor::testing
