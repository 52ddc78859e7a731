#pragma once

// The text of `--box`: the box each rendered channel plays through, or a chain of them,
// "A | B | C". Each box is written as a script's `new` arguments: a class name, then typed
// arguments (orvel_host::parse_atoms), e.g. "zor.solokey @priority 1". A later box whose class
// name is written `note:CLASS` gets note numbers instead of velocities (chain_boxes.h).

#include "orvel_host/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvel_runner {

// The most boxes one chain holds: the room each channel keeps for its stages.
constexpr std::size_t max_chain_boxes = 8;

// One box of a chain, as written.
struct written_box {
    std::string text;
    std::string class_name; // without the marker
    std::vector<orvel_host::t_atom> args;
    bool note_numbers = false; // written note:CLASS
};

struct box_text {
    std::string text;               // as written
    std::vector<written_box> boxes; // the one that plays the notes first
};

// The marker of a box that gets note numbers.
constexpr const char* note_numbers_marker = "note:";

// Throws std::invalid_argument when a box of the text does not start with a class name, the
// first box is marked, or the chain has more than max_chain_boxes boxes.
box_text read_box_text(const std::string& text);

} // namespace orvel_runner
