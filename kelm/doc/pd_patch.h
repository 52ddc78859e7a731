#pragma once

// A Pure Data patch, made box by box and written as the text of its file.
//
// A patch file is a list of records, each ending in ';' and a line feed: the canvas first,
// then one record per box in the order the boxes were made, then the cords, which name boxes
// by that order. A comment is a box too and takes its number, so the numbers the builder
// hands out are the numbers the cords need. The cords are written by source box and outlet,
// as Pd writes them.
//
// Every text goes into the file as Pd's atoms (`pd_atoms`): words split on blanks, ',' and
// ';' atoms of their own, escaped as `\,` and `\;` (in a comment they show as written; in a
// message box ',' separates messages), a '$' before a digit written `\$` and a backslash
// `\\`. A word Pd would read as a number that it writes differently ("1.", "0.50", "1e3") is
// escaped into a symbol, so a comment keeps the full stop after "127.".
//
// Positions are Pd's pixels at the canvas font size 12; widths are in characters.

#include <string>
#include <string_view>
#include <vector>

namespace qnw::kelm {

// `text` as the atoms of a record of a patch file, separated by single spaces.
std::string pd_atoms(std::string_view text);

// Whether `word` is one atom of Pd that a message box sends as it stands: not empty and
// without blanks, ',', ';', '$' or '\', which would split, escape or replace it.
bool is_plain_pd_word(std::string_view word);

class pd_patch {
public:
    // The box number a builder method hands out, for the cords.
    using box = int;

    static constexpr int font_size = 12;
    static constexpr int character_width = 7; // pixels, at font_size
    static constexpr int line_height = 16;    // pixels, at font_size

    // An object box of `text` (its class and creation arguments); `width` 0 lets Pd size it.
    box object(int x, int y, std::string_view text, int width = 0);
    // A message box; ',' in `text` separates the messages it sends.
    box message(int x, int y, std::string_view text);
    // A number box of `width` digits, kept from `low` to `high` unless both are "0".
    box number(int x, int y, int width, std::string_view low = "0", std::string_view high = "0");
    // A comment wrapped at `width` characters.
    box comment(int x, int y, std::string_view text, int width);
    void connect(box from, int outlet, box to, int inlet);

    // The file's text, the window `width` by `height` pixels.
    std::string text(int width, int height) const;

private:
    box add(std::string record);

    struct cord {
        box from;
        int outlet;
        box to;
        int inlet;
    };
    std::vector<std::string> boxes_;
    std::vector<cord> cords_;
};

} // namespace qnw::kelm
