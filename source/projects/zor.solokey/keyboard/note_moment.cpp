/*
 * Stores each message in a fixed array; a note-off first searches back for the note-on it would
 * end, and when it cancels one, neither leaves: the note-on is marked gone and the note-off is not
 * stored. begin() has to name the sink before the first send().
 */
#include "keyboard/note_moment.h"

namespace zor::keyboard {

void note_moment::send(const note_message& m) {
    note_message message = m;
    const int channel = message.status & 0x0F;
    const bool note_on = (message.status & 0xF0) == note_on_status;
    const bool of_the_key = channel == cause_.channel && message.of_the_key;
    const bool struck =
        of_the_key && (note_on ? cause_.what == cause::kind::press : cause_.what == cause::kind::release);
    if (!note_on) {
        if (struck)
            message.velocity = cause_.release_velocity;
        // Newest first, so the note-off meets the latest message of its note that still stands.
        for (std::size_t i = count_; i-- > 0;) {
            entry& started = entries_[i];
            if (started.gone || (started.message.status & 0x0F) != channel || started.message.note != message.note)
                continue;
            if ((started.message.status & 0xF0) != note_on_status)
                break; // the note that sounds started before this moment
            if (started.struck && struck)
                break; // the input's own note of no length
            started.gone = true;
            return;
        }
    }
    // Once flushed, a note-on can no longer be cancelled by a later note-off.
    if (count_ == capacity)
        flush();
    entries_[count_++] = {out_, message, struck, false};
}

void note_moment::flush() {
    for (std::size_t i = 0; i < count_; ++i)
        if (!entries_[i].gone)
            entries_[i].out->send(entries_[i].message);
    count_ = 0;
}

} // namespace zor::keyboard
