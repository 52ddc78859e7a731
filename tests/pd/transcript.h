#pragma once

// The transcript two hosts' runs are compared in: one line per event, in orvel-host's words.
// `out BOX OUTLET VALUE` for a value an outlet sent, `attr BOX NAME VALUE...` for an attribute
// read back, `error: TEXT` and `post: TEXT` for console lines. A console line loses its box name,
// which Pd's console does not print, and every word that is a number reads as Pd prints it
// (%g): orvel-host's 0.0 and Pd's 0 are one value.

#include <string>
#include <vector>

namespace zor::testing {

// The line with each word that is a number written as Pd writes it.
std::string pd_numbers(const std::string& line);

// What orvel-host printed on standard output.
std::vector<std::string> runner_transcript(const std::string& printed);

// A line Pd printed on its console that is no [print]'s, in the transcript's words: an error
// (Pd prints "error: TEXT", and what it cannot create at the levels of errors, "verbose(0): " and
// "verbose(1): ") or a post.
std::string pd_console_line(const std::string& line);

// The transcript's error lines.
std::vector<std::string> errors_of(const std::vector<std::string>& transcript);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

} // namespace zor::testing
