// Fuzzing the runner's script reader with arbitrary lines. An input is split into lines at
// '\n' and each is read as the runner reads it. What must hold for any line:
// - reading gives a command, nothing, or a script_error; any other exception escapes and is
//   reported as a crash;
// - reading depends on the words alone: the words joined by single blanks read the same (the
//   same command, or the same error);
// - every number a command carries reads back from the runner's text for it as the same atom
//   (infinite floats excepted: they have no number text).
// A violation aborts, which the fuzzer reports as a crash with the input that did it.

#include "script/atom_text.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

using orvel_host::t_atom;
using orvel_runner::command;

[[noreturn]] void fail(const std::string& what, const std::string& line) {
    std::fprintf(stderr, "fuzz_script: %s, line \"%s\"\n", what.c_str(), line.c_str());
    std::abort();
}

bool same(const t_atom& a, const t_atom& b) {
    if (a.a_type != b.a_type)
        return false;
    switch (a.a_type) {
    case qnw::orvel::atomtype_long:
        return a.a_w.w_long == b.a_w.w_long;
    case qnw::orvel::atomtype_float:
        // Bit for bit: a NaN must read back as the same NaN, and -0 as -0.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        return std::memcmp(&a.a_w.w_float, &b.a_w.w_float, sizeof a.a_w.w_float) == 0;
    case qnw::orvel::atomtype_sym:
        return a.a_w.w_sym == b.a_w.w_sym;
    default:
        return a.a_w.w_obj == b.a_w.w_obj;
    }
}

bool same(const std::vector<t_atom>& a, const std::vector<t_atom>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

bool same(const orvel_runner::new_command& a, const orvel_runner::new_command& b) {
    return a.box == b.box && a.class_name == b.class_name && same(a.args, b.args);
}
bool same(const orvel_runner::send_command& a, const orvel_runner::send_command& b) {
    return a.box == b.box && a.inlet == b.inlet && a.selector == b.selector && same(a.args, b.args);
}
bool same(const orvel_runner::connect_command& a, const orvel_runner::connect_command& b) {
    return a.from == b.from && a.outlet == b.outlet && a.to == b.to && a.inlet == b.inlet;
}
bool same(const orvel_runner::get_command& a, const orvel_runner::get_command& b) {
    return a.box == b.box && a.attribute == b.attribute;
}
bool same(const orvel_runner::thread_command& a, const orvel_runner::thread_command& b) {
    return a.sender == b.sender;
}
bool same(const orvel_runner::free_command& a, const orvel_runner::free_command& b) {
    return a.box == b.box;
}

bool same(const command& a, const command& b) {
    return a.index() == b.index() && std::visit(
                                         [&b](const auto& first) {
                                             using kind = std::decay_t<decltype(first)>;
                                             return same(first, std::get<kind>(b));
                                         },
                                         a);
}

// What reading a line gives: a command, nothing, or the text of its error.
struct reading {
    std::optional<command> read;
    std::optional<std::string> error;
};

reading readLine(const std::string& line) {
    try {
        return {orvel_runner::read_command(line), std::nullopt};
    } catch (const orvel_runner::script_error& e) {
        return {std::nullopt, std::string(e.what())};
    }
}

bool same(const reading& a, const reading& b) {
    if (a.error || b.error)
        return a.error == b.error;
    if (a.read.has_value() != b.read.has_value())
        return false;
    return !a.read || same(*a.read, *b.read);
}

const std::vector<t_atom>* atomsOf(const command& c) {
    if (const auto* n = std::get_if<orvel_runner::new_command>(&c))
        return &n->args;
    if (const auto* s = std::get_if<orvel_runner::send_command>(&c))
        return &s->args;
    return nullptr;
}

void checkNumbersReadBack(const command& c, const std::string& line) {
    const std::vector<t_atom>* atoms = atomsOf(c);
    if (!atoms)
        return;
    for (const t_atom& a : *atoms) {
        const bool number = a.a_type == qnw::orvel::atomtype_long ||
                            (a.a_type == qnw::orvel::atomtype_float && std::isfinite(a.a_w.w_float));
        if (number && !same(orvel_runner::word_atom(orvel_runner::atom_text(a)), a))
            fail("the number " + orvel_runner::atom_text(a) + " does not read back", line);
    }
}

void checkLine(const std::string& line) {
    const reading first = readLine(line);
    std::string rejoined;
    for (const std::string& word : orvel_runner::split_words(line))
        rejoined += (rejoined.empty() ? "" : " ") + word;
    if (!same(first, readLine(rejoined)))
        fail("the words joined by blanks read differently", line);
    if (first.read)
        checkNumbersReadBack(*first.read, line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        checkLine(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
