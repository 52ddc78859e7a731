#pragma once

// A channel's chain "A | B | C" as the runner makes it, the same for `render` and `live`: the
// first box plays the notes, and each later box is a stage the notes it makes pass through, of a
// kind its shape gives (the text where the shape cannot):
//
// - A box shaped like the note object, with two inlets and two outlets, gets the notes as the
//   box before it sends them, each transition's velocity into its right inlet and its note
//   number into its left one, and what it sends is read as the first box's output is. The first
//   box must have this shape.
// - A box of one inlet and one outlet gets velocities: the velocity of each note-on, and what it
//   sends is the note-on's velocity (0 makes it no note). Note-offs pass around it unchanged.
// - The same shape written `note:CLASS` gets note numbers: the note number of each note-on, and
//   what it sends is the note-on's number; its note-off goes to that number too, so every note
//   still ends however the box changes its mind in between.
//
// Boxes are not connected with patch cords: the runner delivers to each in turn (channel_box.h),
// so a velocity never becomes a note-on, nor a note-off a soft note.

#include "chain/box_text.h"

#include "orvel_host/patch.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

namespace orvel_runner {

enum class stage_kind { notes, velocities, note_numbers };

struct chain_link {
    orvel_host::t_object* box;
    stage_kind kind;
};

using chain_links = std::vector<chain_link>;

// A box that cannot be made as written: its class is not there, the host showed an error while
// it was made (an attribute the class lacks, say), or its shape fits no place in the chain. The
// text names the box; the command line takes it as a usage error.
class box_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes a box of the chain, the `position`th from 0: null when the host made none. A box it
// returns is the caller's, also when the chain then fails.
using box_maker = std::function<orvel_host::t_object*(const written_box& box, std::size_t position)>;

// Makes the boxes of the chain in order, each with `make` and watched while it is made, and
// checks their shapes. Throws box_error for the first that fails.
chain_links make_chain(const box_text& text, const box_maker& make);

// The maker of boxes the host owns until they are freed: orvel_host::new_box.
orvel_host::t_object* new_box_of(const written_box& box, std::size_t position);

} // namespace orvel_runner
