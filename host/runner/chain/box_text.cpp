/*
 * Cuts the text of --box at each '|' and reads the pieces from left to right into written_box
 * records. A piece is checked as it is read; the rules about the whole chain, its first box and
 * its length, are checked afterwards, so a malformed piece is reported before either of those.
 */
#include "chain/box_text.h"

#include "orvel_host/patch.h"

#include <stdexcept>
#include <string_view>

namespace orvel_runner {

namespace {

// `text` is one piece and `whole` the full option, quoted in the errors; the two are equal when
// there is just one box, which picks the wording below.
written_box read_one_box(const std::string& text, const std::string& whole) {
    const auto refuse = [&](const std::string& reason) {
        throw std::invalid_argument("--box \"" + whole + "\" " + reason);
    };
    std::vector<orvel_host::t_atom> atoms = orvel_host::parse_atoms(text);
    // An empty piece, as after the bar in "A |", gives no atoms and is refused here, before
    // front() is used again.
    if (atoms.empty() || atoms.front().a_type != qnw::orvel::atomtype_sym)
        refuse(text == whole ? "does not start with a class name" : "has a box that does not start with a class name");
    written_box box{text, atoms.front().a_w.w_sym->s_name, {}, false};
    const std::string_view marker = note_numbers_marker;
    if (box.class_name.compare(0, marker.size(), marker) == 0) {
        // "note:zor.transpose" becomes "zor.transpose"; "note: zor.transpose" leaves an empty
        // name, as the space ends the first atom.
        box.class_name.erase(0, marker.size());
        box.note_numbers = true;
        if (box.class_name.empty())
            refuse("has a box that is only its marker: write the class name right after it, as in "
                   "note:zor.transpose");
    }
    box.args.assign(atoms.begin() + 1, atoms.end());
    return box;
}

} // namespace

box_text read_box_text(const std::string& text) {
    box_text chain{text, {}};
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('|', start);
        chain.boxes.push_back(read_one_box(text.substr(start, end == std::string::npos ? end : end - start), text));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The loop has stored at least one box, so front() exists.
    if (chain.boxes.front().note_numbers)
        throw std::invalid_argument("--box \"" + text + "\": the first box plays the notes; " + note_numbers_marker +
                                    " marks a later box, which then gets note numbers");
    if (chain.boxes.size() > max_chain_boxes)
        throw std::invalid_argument("--box \"" + text + "\": a chain holds at most " + std::to_string(max_chain_boxes) +
                                    " boxes, the room each channel keeps for "
                                    "them; this one has " +
                                    std::to_string(chain.boxes.size()));
    return chain;
}

} // namespace orvel_runner
