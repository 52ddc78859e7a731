#pragma once

// Reading a runner script: one command per line, words split at white space, blank lines and
// lines whose first word starts with '#' skipped.
//
// Reading checks everything a line can get wrong on its own (the command name, the number of
// words, the port numbers and the numbers an int or a float carries), so the session only
// meets well-formed commands and deals with what depends on the patch (box names, ports that
// exist, attributes). A word becomes an atom through the host's reader for typed text
// (orvel_host::parse_atoms), so a script means by `60`, `60.7` or `1e3` exactly what a box's
// text would. Only quoting differs: a script has none, and a double quote is a plain character.

#include "orvel_host/threads.h"
#include "orvel_host/types.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace orvel_runner {

// A line that cannot be run, with the reason.
class script_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of a line, split at white space.
std::vector<std::string> split_words(const std::string& line);

// The atom a word stands for: an integer when it is an optional sign and decimal digits that fit
// the host integer, a float when it is another number, a symbol otherwise.
orvel_host::t_atom word_atom(const std::string& word);

struct new_command {
    std::string box;
    std::string class_name;
    std::vector<orvel_host::t_atom> args;
};

// `int` carries one integer atom and `float` one float atom; any other selector its atoms.
struct send_command {
    std::string box;
    long inlet;
    std::string selector;
    std::vector<orvel_host::t_atom> args;
};

struct connect_command {
    std::string from;
    long outlet;
    std::string to;
    long inlet;
};

struct get_command {
    std::string box;
    std::string attribute;
};

struct thread_command {
    orvel_host::thread sender;
};

struct free_command {
    std::string box;
};

using command = std::variant<new_command, send_command, connect_command, get_command, thread_command, free_command>;

// The command on that line; nothing for a blank or comment line. script_error for a malformed
// line.
std::optional<command> read_command(const std::string& line);

} // namespace orvel_runner
