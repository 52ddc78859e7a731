/*
 * Builds the records of a patch as text and joins them into a file. Each builder method passes its
 * text through pd_atoms, which cuts it into words and escapes them, and then stores the finished
 * record through add, whose index becomes the box number. Cords are kept apart as numbers until
 * text() writes them after the boxes. Records are stored without their closing ';', which text()
 * adds, so text() can be called repeatedly and between additions.
 */
#include "kelm/doc/pd_patch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qnw::kelm {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Pd's own test of a word: an optional '-', digits with an optional fraction (either part may
// be missing, not both), then an optional exponent. "1." is a number, "+5" and "1e" are not.
bool reads_as_pd_number(std::string_view word) {
    // One state per position in the word. A '.' with no digit before it leads to point, which
    // still needs a digit, while a '.' after a digit leads straight to fraction; so "1." passes
    // and "." or "-." does not.
    enum class state { start, sign, whole, point, fraction, exponent, exponent_sign, exponent_digits, symbol };
    state at = state::start;
    for (const char c : word) {
        switch (at) {
        case state::start:
        case state::sign:
            at = is_digit(c)                      ? state::whole
                 : c == '.'                       ? state::point
                 : c == '-' && at == state::start ? state::sign
                                                  : state::symbol;
            break;
        case state::whole:
            at = is_digit(c)            ? state::whole
                 : c == '.'             ? state::fraction
                 : c == 'e' || c == 'E' ? state::exponent
                                        : state::symbol;
            break;
        case state::point:
            at = is_digit(c) ? state::fraction : state::symbol;
            break;
        case state::fraction:
            at = is_digit(c) ? state::fraction : c == 'e' || c == 'E' ? state::exponent : state::symbol;
            break;
        case state::exponent:
            at = is_digit(c) ? state::exponent_digits : c == '+' || c == '-' ? state::exponent_sign : state::symbol;
            break;
        case state::exponent_sign:
        case state::exponent_digits:
            at = is_digit(c) ? state::exponent_digits : state::symbol;
            break;
        case state::symbol:
            // No character leads back out of symbol, so the rest of the word need not be read.
            return false;
        }
    }
    // A word may end only where a number is complete: "-.5" ends in fraction and passes, "1e-"
    // ends in exponent_sign and fails. The empty word ends in start and fails too.
    return at == state::whole || at == state::fraction || at == state::exponent_digits;
}

// How Pd writes the number it reads from `word`: a single-precision float, as "%g" prints it.
std::string as_pd_writes_it(const std::string& word) {
    const auto value = static_cast<float>(std::strtod(word.c_str(), nullptr));
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// One word without blanks, ',' or ';' as its atom in the file.
std::string escaped_word(const std::string& word) {
    // "440" prints back as "440" and stays a number. "1000000" prints as "1e+06", so it becomes
    // "\1000000". One leading backslash is enough, since a word that reads as a number holds no
    // '$' or backslash of its own.
    if (reads_as_pd_number(word) && as_pd_writes_it(word) != word)
        return '\\' + word; // a symbol, not the number Pd would write otherwise
    std::string atom;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A '$' counts only with a digit right after it: "$1" becomes "\$1", while "a$" and "$x"
        // stay as they are.
        if (word[i] == '\\' || (word[i] == '$' && i + 1 < word.size() && is_digit(word[i + 1])))
            atom += '\\';
        atom += word[i];
    }
    return atom;
}

} // namespace

std::string pd_atoms(std::string_view text) {
    std::string atoms;
    std::string word;
    // Does nothing when no word is pending, so runs of blanks, and blanks beside a comma, give no
    // empty atoms or double spaces.
    const auto end_word = [&] {
        if (!word.empty())
            atoms += (atoms.empty() ? "" : " ") + escaped_word(word);
        word.clear();
    };
    for (const char c : text) {
        if (is_blank(c)) {
            end_word();
        } else if (c == ',' || c == ';') {
            // The pending word must go out before the separator to keep the order: "a,b" becomes
            // "a \, b".
            end_word();
            atoms += std::string{atoms.empty() ? "" : " "} + '\\' + c;
        } else {
            word += c;
        }
    }
    // The last word has no blank or separator after it to end it.
    end_word();
    return atoms;
}

bool is_plain_pd_word(std::string_view word) {
    const auto special = [](char c) { return is_blank(c) || c == ',' || c == ';' || c == '$' || c == '\\'; };
    return !word.empty() && std::none_of(word.begin(), word.end(), special) && !reads_as_pd_number(word);
}

pd_patch::box pd_patch::add(std::string record) {
    // The number handed out is the record's index, and cords refer to it, so records may only be
    // appended, never removed or reordered.
    boxes_.push_back(std::move(record));
    return static_cast<box>(boxes_.size() - 1);
}

namespace {

std::string at(int x, int y) {
    return std::to_string(x) + ' ' + std::to_string(y);
}

// The record's position and atoms, the atoms left out when there are none.
std::string placed(const char* kind, int x, int y, std::string_view text) {
    const std::string atoms = pd_atoms(text);
    return std::string{"#X "} + kind + ' ' + at(x, y) + (atoms.empty() ? "" : ' ' + atoms);
}

} // namespace

pd_patch::box pd_patch::object(int x, int y, std::string_view text, int width) {
    // The width goes on after the escaping, because its comma has to stay bare to be read as part
    // of the record and not of the text: object(10, 20, "osc~ 440", 12) gives "#X obj 10 20 osc~
    // 440, f 12".
    return add(placed("obj", x, y, text) + (width > 0 ? ", f " + std::to_string(width) : ""));
}

pd_patch::box pd_patch::message(int x, int y, std::string_view text) {
    return add(placed("msg", x, y, text));
}

pd_patch::box pd_patch::number(int x, int y, int width, std::string_view low, std::string_view high) {
    // The limits fill one field each by position, so each must be a single word that is not empty.
    return add("#X floatatom " + at(x, y) + ' ' + std::to_string(width) + ' ' + pd_atoms(low) + ' ' + pd_atoms(high) +
               " 0 - - - 0");
}

pd_patch::box pd_patch::comment(int x, int y, std::string_view text, int width) {
    return add(placed("text", x, y, text) + ", f " + std::to_string(width));
}

void pd_patch::connect(box from, int outlet, box to, int inlet) {
    cords_.push_back({from, outlet, to, inlet});
}

std::string pd_patch::text(int width, int height) const {
    std::string file = "#N canvas 0 50 " + at(width, height) + ' ' + std::to_string(font_size) + ";\n";
    for (const std::string& record : boxes_)
        file += record + ";\n";
    std::vector<cord> cords = cords_;
    // Sorts a copy, as the method is const. The sort is stable, so cords that share an outlet keep
    // the order in which connect was called.
    std::stable_sort(cords.begin(), cords.end(), [](const cord& a, const cord& b) {
        return a.from != b.from ? a.from < b.from : a.outlet < b.outlet;
    });
    for (const cord& c : cords)
        file += "#X connect " + at(c.from, c.outlet) + ' ' + at(c.to, c.inlet) + ";\n";
    return file;
}

} // namespace qnw::kelm
