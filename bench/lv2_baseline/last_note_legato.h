#pragma once

// A monophonic last-note legato filter written the obvious way: per channel a stack of the keys
// held, in the order pressed, in fixed storage (a key is in it once, so 128 entries always do);
// the top sounds. When the top changes the new note starts before the old one ends, so a
// synthesizer glides; the top key struck again ends and starts anew. Every other event passes
// through. A key is found by a scan from the bottom and taken out by moving those above it
// down, so the cost grows with the keys held.

#include "baseline_plugin.h"

#include <array>
#include <cstdint>

namespace zor::bench::lv2_baseline {

inline constexpr const char* last_note_legato_uri = "urn:quillonworks:zor.bench.last-note-legato";

class last_note_legato {
public:
    void reset() noexcept { channels_ = {}; }

    void event(const LV2_Atom_Event& event, midi_writer& out) noexcept {
        const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event.body));
        const std::uint8_t kind = event.body.size == 3 ? bytes[0] & 0xF0 : 0;
        const bool press = kind == LV2_MIDI_MSG_NOTE_ON && bytes[2] > 0;
        if (!press && kind != LV2_MIDI_MSG_NOTE_ON && kind != LV2_MIDI_MSG_NOTE_OFF) {
            out.copy(event);
            return;
        }
        const std::uint8_t channel = bytes[0] & 0x0F;
        const auto note_on = static_cast<std::uint8_t>(LV2_MIDI_MSG_NOTE_ON | channel);
        const auto note_off = static_cast<std::uint8_t>(LV2_MIDI_MSG_NOTE_OFF | channel);
        const std::uint8_t note = bytes[1];
        keys& held = channels_[channel];
        const std::uint8_t sounding = held.top().note;
        held.remove(note);
        if (press) {
            held.push({note, bytes[2]});
            if (sounding == note)
                out.write(event, note_off, note, 0);
            out.write(event, note_on, note, bytes[2]);
            if (sounding != note && sounding != no_note)
                out.write(event, note_off, sounding, 0);
        } else if (sounding == note) {
            if (const key next = held.top(); next.note != no_note)
                out.write(event, note_on, next.note, next.velocity);
            out.write(event, note_off, note, bytes[2]); // with the key's release velocity
        }
    }

private:
    static constexpr std::uint8_t no_note = 0xFF;

    struct key {
        std::uint8_t note;
        std::uint8_t velocity;
    };

    struct keys {
        std::array<key, 128> stack;
        std::uint8_t count = 0;

        key top() const noexcept { return count == 0 ? key{no_note, 0} : stack[count - 1U]; }
        void push(key k) noexcept { stack[count++] = k; }
        void remove(std::uint8_t note) noexcept {
            for (std::uint8_t i = 0; i < count; ++i) {
                if (stack[i].note != note)
                    continue;
                for (--count; i < count; ++i)
                    stack[i] = stack[i + 1U];
                return;
            }
        }
    };

    std::array<keys, 16> channels_{};
};

} // namespace zor::bench::lv2_baseline
