#include "solokey_plugin.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cstring>

namespace zor::lv2 {

// Event headers are copied out of and into the host's sequences rather than read and written in
// place: LV2 aligns them to 8 bytes, but not every host keeps to it (Debian's jalv 1.6 hands
// over sequences 4 bytes off), and a misaligned access is undefined behaviour.

// The run's output port: MIDI events appended to its atom sequence, as far as the room the host
// gave it goes.
class solokey_plugin::sequence_output final : public keyboard::midi_output {
public:
    explicit sequence_output(const uris& ids) noexcept : uris_(ids) {}

    // The start of a run: the sequence empty, its capacity what the host set as its size.
    void begin(LV2_Atom_Sequence* sequence) noexcept {
        sequence_ = sequence;
        capacity_ = sequence->atom.size;
        sequence->atom.type = uris_.atom_sequence;
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    std::uint8_t* reserve(std::uint32_t frame, std::size_t size) noexcept override {
        const std::uint64_t used = sequence_->atom.size;
        const std::uint64_t room = lv2_atom_pad_size(static_cast<std::uint32_t>(sizeof(LV2_Atom_Event) + size));
        if (size > capacity_ || used + room > capacity_)
            return nullptr;
        LV2_Atom_Event header{};
        header.time.frames = frame;
        header.body = {static_cast<std::uint32_t>(size), uris_.midi_event};
        std::uint8_t* event = reinterpret_cast<std::uint8_t*>(&sequence_->body) + used;
        std::memcpy(event, &header, sizeof header);
        sequence_->atom.size = static_cast<std::uint32_t>(used + room);
        return event + sizeof header;
    }

private:
    uris uris_;
    LV2_Atom_Sequence* sequence_ = nullptr;
    std::uint32_t capacity_ = 0;
};

solokey_plugin::solokey_plugin(const uris& ids)
    : uris_(ids), cycle_(std::make_unique<keyboard::keyboard_cycle>()),
      output_(std::make_unique<sequence_output>(ids)) {
    for (int c = 0; c < keyboard::midi_channel_count; ++c) {
        auto& voice = voices_[static_cast<std::size_t>(c)];
        voice = std::make_unique<keyboard::voice_line>(c);
        cycle_->play_channel(c, *voice, keyboard::pedal_mode::sustain);
    }
}

solokey_plugin::~solokey_plugin() = default;

void solokey_plugin::connect(std::uint32_t port, void* data) noexcept {
    switch (port) {
    case midi_in:
        midi_in_ = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case midi_out:
        midi_out_ = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case legatomode:
    case priority:
    case channel:
        controls_[port] = static_cast<const float*>(data);
        break;
    default:
        break; // no such port
    }
}

void solokey_plugin::apply_controls() noexcept {
    for (const control_port& port : control_ports) {
        const float* control = controls_[port.index];
        const std::int32_t value = control_value(port, control ? *control : static_cast<float>(port.default_value));
        if (port.index == channel) {
            if (value != channel_)
                cycle_->select(value == 0 ? 0xFFFF : static_cast<std::uint16_t>(1U << (value - 1)));
            channel_ = value;
            continue;
        }
        // Stored only when it changes: a store of the voice's settings is a full fence.
        for (const auto& voice : voices_) {
            auto& setting = port.index == legatomode ? voice->voice().legato_setting : voice->voice().priority_setting;
            if (setting.load(std::memory_order_relaxed) != value)
                setting = value;
        }
    }
}

void solokey_plugin::run(std::uint32_t frames) noexcept {
    if (!midi_out_)
        return;
    output_->begin(midi_out_);
    cycle_->begin(*output_);
    apply_controls();
    if (end_notes_) {
        cycle_->clear_players();
        end_notes_ = false;
    }
    if (midi_in_) {
        std::int64_t last_frame = 0;
        const auto* body = reinterpret_cast<const std::uint8_t*>(&midi_in_->body);
        const std::uint64_t end = midi_in_->atom.size;
        for (std::uint64_t at = sizeof(LV2_Atom_Sequence_Body); at + sizeof(LV2_Atom_Event) <= end;) {
            LV2_Atom_Event header{};
            std::memcpy(&header, body + at, sizeof header);
            const std::uint8_t* data = body + at + sizeof header;
            if (at + sizeof header + header.body.size > end)
                break; // an event that would end past the sequence
            at += sizeof header + lv2_atom_pad_size(header.body.size);
            if (header.body.type != uris_.midi_event)
                continue;
            // Frames within the run and in order, whatever the host wrote.
            const std::int64_t last = frames == 0 ? 0 : std::int64_t{frames} - 1;
            const auto frame =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(header.time.frames, last_frame, last));
            last_frame = frame;
            cycle_->event({frame, data, header.body.size});
        }
    }
    cycle_->end();
}

} // namespace zor::lv2
