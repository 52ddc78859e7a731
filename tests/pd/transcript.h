#pragma once

// The transcript two hosts' runs are compared in: one line per event, in orvel-host's words.
// `out BOX OUTLET VALUE` for a value an outlet sent, `attr BOX NAME VALUE...` for an attribute
// read back, `error: TEXT` and `post: TEXT` for console lines. Every word that is a number reads
// as Pd prints it (%g): orvel-host's 0.0 and Pd's 0 are one value. A console line loses whose it
// is: the box's name, which Pd's console does not print, and the class's at the start of an
// error (Pd's console starts every object's error with it; the stand-in host, only its own).
//
// A Pd run without a display prints its console and what the objects write to standard error
// themselves into one stream. An object's error that it also writes there itself (as the
// framework's logger does, and as orvel-host passes it through onto its standard error) comes
// just before the console's line: that copy is no console line, and the transcript leaves it out.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zor::testing {

// The line with each word that is a number written as Pd writes it.
std::string pd_numbers(const std::string& line);

// What orvel-host printed on standard output.
std::vector<std::string> runner_transcript(const std::string& printed);

// What Pd printed (its standard error). `print_line` makes the transcript's line of a [print]'s
// line, given the print's name and what it printed, or nothing for a line of another kind: an
// error (Pd prints "error: TEXT", and what it cannot create at the levels of errors,
// "verbose(0): " and "verbose(1): ") or a post.
using print_reader = std::function<std::optional<std::string>(const std::string& name, const std::string& printed)>;
std::vector<std::string> pd_transcript(const std::string& printed, const print_reader& print_line);

// The transcript's error lines.
std::vector<std::string> errors_of(const std::vector<std::string>& transcript);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

} // namespace zor::testing
