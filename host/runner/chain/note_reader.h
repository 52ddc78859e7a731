#pragma once

// What a box that plays notes sent, read as its line by the keyboard's note reader
// (keyboard/note_reader.h): `render` and `live` read every channel's line by it, at the end of
// its chain.

#include "chain/keyboard_names.h"
#include "chain/sent_values.h"

#include <optional>

namespace orvel_runner {

// The notes `from` sent among `values` during one delivery, in order, read by `reader` into
// `out`. A message of `key_note`, when given, is marked as the key's own; a value that is no
// data byte is the first fault, if none came before.
void read_notes(note_reader& reader, const sent_values& values, const orvel_host::t_object* from,
                std::optional<int> key_note, note_sink& out, std::optional<box_fault>& fault);

} // namespace orvel_runner
