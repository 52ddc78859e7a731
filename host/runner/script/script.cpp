#include "script/script.h"

#include "orvel_host/patch.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace orvel_runner {
namespace {

using orvel_host::t_atom;
using words = std::vector<std::string>;

// The host's white space, so that a script splits exactly as a box's text does.
constexpr const char* white_space = " \t\n\v\f\r";

// The words of each command: at least `min`, at most `max` (0 for no limit).
void expect_words(const words& w, std::size_t min, std::size_t max, const char* form) {
    if (w.size() < min)
        throw script_error(std::string("missing words, expected: ") + form);
    if (max != 0 && w.size() > max)
        throw script_error(std::string("too many words, expected: ") + form);
}

// An inlet or outlet: decimal digits that fit a long.
long port_number(const std::string& word, const char* port) {
    long value = 0;
    const char* last = word.data() + word.size();
    const bool digits_only = word.find_first_not_of("0123456789") == std::string::npos;
    if (digits_only) {
        auto [end, ec] = std::from_chars(word.data(), last, value);
        if (ec == std::errc() && end == last)
            return value;
    }
    throw script_error(std::string("bad ") + port + " number \"" + word + '"');
}

std::vector<t_atom> atoms_from(const words& w, std::size_t first) {
    std::vector<t_atom> atoms;
    for (std::size_t i = first; i < w.size(); ++i)
        atoms.push_back(word_atom(w[i]));
    return atoms;
}

// `send NAME INLET SELECTOR`, then the atoms.
constexpr std::size_t first_send_atom = 4;

// `int` and `float` carry exactly one number; the float is sent as a float even when written
// as an integer.
std::vector<t_atom> number_argument(const std::string& selector, const words& w) {
    const bool is_int = selector == "int";
    const char* wanted = is_int ? "int takes one integer" : "float takes one number";
    if (w.size() != first_send_atom + 1)
        throw script_error(wanted);
    const std::string& word = w[first_send_atom];
    const t_atom a = word_atom(word);
    if (a.a_type == qnw::orvel::atomtype_long)
        return {is_int ? a : orvel_host::make_float(static_cast<double>(a.a_w.w_long))};
    if (a.a_type == qnw::orvel::atomtype_float && !is_int)
        return {a};
    throw script_error(std::string(wanted) + ", got \"" + word + '"');
}

orvel_host::thread sender_named(const std::string& name) {
    if (name == "main")
        return orvel_host::thread::main;
    if (name == "timer")
        return orvel_host::thread::timer;
    if (name == "other")
        return orvel_host::thread::other;
    throw script_error("unknown thread \"" + name + "\", expected main, timer or other");
}

} // namespace

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> result;
    std::size_t start = line.find_first_not_of(white_space);
    while (start != std::string::npos) {
        const std::size_t end = line.find_first_of(white_space, start);
        result.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(white_space, end);
    }
    return result;
}

t_atom word_atom(const std::string& word) {
    // The host's reader takes a double quote as the start of a quoted symbol. A script has no
    // quoting, and a word with a quote in it is no number, so it is a symbol as it stands.
    if (word.empty() || word.find('"') != std::string::npos)
        return orvel_host::make_symbol(word);
    return orvel_host::parse_atoms(word).front();
}

std::optional<command> read_command(const std::string& line) {
    const words w = split_words(line);
    if (w.empty() || w[0][0] == '#')
        return std::nullopt;
    const std::string& name = w[0];
    if (name == "new") {
        expect_words(w, 3, 0, "new NAME CLASS [ATOM...]");
        return new_command{w[1], w[2], atoms_from(w, 3)};
    }
    if (name == "send") {
        expect_words(w, first_send_atom, 0, "send NAME INLET SELECTOR [ATOM...]");
        const long inlet = port_number(w[2], "inlet");
        const std::string& selector = w[3];
        const bool number = selector == "int" || selector == "float";
        return send_command{w[1], inlet, selector,
                            number ? number_argument(selector, w) : atoms_from(w, first_send_atom)};
    }
    if (name == "connect") {
        expect_words(w, 5, 5, "connect NAME OUTLET NAME2 INLET");
        return connect_command{w[1], port_number(w[2], "outlet"), w[3], port_number(w[4], "inlet")};
    }
    if (name == "get") {
        expect_words(w, 3, 3, "get NAME ATTR");
        return get_command{w[1], w[2]};
    }
    if (name == "thread") {
        expect_words(w, 2, 2, "thread main|timer|other");
        return thread_command{sender_named(w[1])};
    }
    if (name == "free") {
        expect_words(w, 2, 2, "free NAME");
        return free_command{w[1]};
    }
    throw script_error("unknown command \"" + name + '"');
}

} // namespace orvel_runner
