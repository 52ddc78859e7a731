#pragma once

// The note messages of one moment (a tick of a file, a frame of a cycle), held back until the
// moment is over, so that a note that starts and ends within it only in passing is left out.
//
// A line hands over between notes as keys go up and down; several keys moving at one moment
// make the voice start notes that the next key's move ends again at once: releasing a chord under
// low-note priority starts each higher note for no time at all, striking one starts the notes
// struck before the lowest. A synthesizer gets such a note as a click, or as a retrigger of its
// envelope. So a note-on and the note-off that ends it within the same moment both go, unless
// the input itself had that note for no time (its own key pressed and released at that moment,
// as a drum hit often is written): that note sounds. A key's own note is the one its chain made
// of it (note_message::of_the_key), so a transposed drum hit sounds too.
//
// The messages are sent on when the moment ends (flush()), in their order, each to the sink of
// the event that caused it. The caller flushes before anything else of the moment leaves (a
// controller passed through), so nothing changes its place; what the moment cannot hold is sent
// on at once, so a moment of more messages than the storage only loses some of the pruning.
//
// Each message is also told what caused it (begin()): a key's release gives its note-off that
// key's release velocity; every other note-off keeps 0.

#include "keyboard/note_message.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zor::keyboard {

class note_moment final : public note_sink {
public:
    static constexpr std::size_t capacity = 256;

    // What the messages sent from now on come from, and where they go.
    struct cause {
        enum class kind { press, release, other } what;
        int channel;
        std::uint8_t release_velocity;
    };

    void begin(const cause& c, note_sink& out) noexcept {
        cause_ = c;
        out_ = &out;
    }

    void send(const note_message& m) override;

    // Sends on what the moment holds.
    void flush();

private:
    struct entry {
        note_sink* out;
        note_message message;
        bool struck; // a note-on of the key pressed, or a note-off of the key released
        bool gone;
    };

    cause cause_{cause::kind::other, 0, 0};
    note_sink* out_ = nullptr;
    std::array<entry, capacity> entries_{};
    std::size_t count_ = 0;
};

} // namespace zor::keyboard
