/*
 * Feeds one delivery's values to the reader between its begin() and end(), giving it the key's own
 * note before the first value.
 */
#include "chain/note_reader.h"

namespace orvel_runner {

void read_notes(note_reader& reader, const sent_values& values, const orvel_host::t_object* from,
                std::optional<int> key_note, note_sink& out, std::optional<box_fault>& fault) {
    reader.begin(key_note);
    for_each_note_value(values, from, fault, [&](long outlet, int value) { reader.value(outlet, value, out); });
    reader.end(out);
}

} // namespace orvel_runner
