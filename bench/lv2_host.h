#pragma once

// A small LV2 host on lilv for the benchmarks, the way a DAW hosts a MIDI plug-in: one world
// with the built bundles loaded, each plug-in found by its URI and instantiated at 48 kHz with
// a URID map, its MIDI ports connected to atom sequences the host owns and its control inputs
// to values (their defaults unless given). Every plug-in measured goes through this one host,
// so the host's share is the same for each.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::bench {

// The host's URID map, shared by every instance and every sequence, as one host has one.
LV2_URID urid_of(const char* uri);

// An atom sequence of MIDI events in 8-byte aligned storage of its own: a run's input as the
// host writes it, or an output port's buffer.
class midi_sequence {
public:
    explicit midi_sequence(std::uint32_t capacity); // bytes of the sequence's body

    void clear() noexcept;
    // Appends one MIDI message at `frame`; throws when it does not fit.
    void append(std::uint32_t frame, const std::vector<std::uint8_t>& bytes);
    // Before a run, as a host hands an output port its buffer: a chunk as large as the room.
    void offer_room() noexcept;

    LV2_Atom_Sequence& atom() noexcept { return *reinterpret_cast<LV2_Atom_Sequence*>(storage_.data()); }
    std::size_t event_count() noexcept;

private:
    std::vector<std::uint64_t> storage_;
    std::uint32_t capacity_;
    LV2_URID chunk_type_;
};

// A control input set to a value by its symbol.
struct control_setting {
    const char* symbol;
    float value;
};

class lv2_instance {
public:
    // Throws, saying why, when the plug-in is not found, has ports the host cannot connect or
    // fails to instantiate.
    lv2_instance(const std::string& uri, const std::vector<control_setting>& settings);
    ~lv2_instance();
    lv2_instance(const lv2_instance&) = delete;
    lv2_instance& operator=(const lv2_instance&) = delete;

    // One run of `frames` frames with `in` as the MIDI input; then output() holds what it wrote.
    void run(midi_sequence& in, std::uint32_t frames) noexcept {
        lilv_instance_connect_port(instance_, midi_in_, &in.atom());
        output_.offer_room();
        lilv_instance_run(instance_, frames);
    }
    midi_sequence& output() noexcept { return output_; }

private:
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_; // one a port, so every control has a place that stays put
    midi_sequence output_;
    std::uint32_t midi_in_ = 0;
};

} // namespace zor::bench
