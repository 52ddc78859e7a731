#pragma once

// What the benchmark's two baseline plug-ins share: the LV2 plumbing of a MIDI filter with one
// atom sequence in (port 0) and one out (port 1), written the plain way a small filter is. A
// filter is a class with event(), called for each MIDI event of a run in order, and reset(), at
// activation; baseline<Filter>::descriptor() makes it an LV2 plug-in. They are here to measure
// zor.solokey against, loaded through the same host: they do the least such a filter can do.

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace zor::bench::lv2_baseline {

enum port : std::uint32_t { midi_in, midi_out };

// A run's output: events appended to the output sequence while the room the host gave lasts.
class midi_writer {
public:
    midi_writer(LV2_Atom_Sequence& out, LV2_URID sequence_type) noexcept : out_(out), capacity_(out.atom.size) {
        out_.atom.type = sequence_type;
        out_.body.unit = 0;
        out_.body.pad = 0;
        lv2_atom_sequence_clear(&out_);
    }

    void copy(const LV2_Atom_Event& event) noexcept { lv2_atom_sequence_append_event(&out_, capacity_, &event); }

    // A three-byte message at the frame of `cause`.
    void write(const LV2_Atom_Event& cause, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
        struct {
            LV2_Atom_Event event;
            std::uint8_t bytes[3];
        } message{};
        message.event.time.frames = cause.time.frames;
        message.event.body = {3, cause.body.type};
        message.bytes[0] = status;
        message.bytes[1] = data1;
        message.bytes[2] = data2;
        copy(message.event);
    }

private:
    LV2_Atom_Sequence& out_;
    std::uint32_t capacity_;
};

template <class Filter>
class baseline {
public:
    static LV2_Descriptor descriptor(const char* uri) noexcept {
        return {uri, instantiate, connect_port, activate, run, nullptr, cleanup, extension_data};
    }

private:
    struct instance {
        instance(LV2_URID sequence, LV2_URID midi) noexcept : sequence_type(sequence), midi_event(midi) {}

        LV2_URID sequence_type;
        LV2_URID midi_event;
        const LV2_Atom_Sequence* in = nullptr;
        LV2_Atom_Sequence* out = nullptr;
        Filter filter;
    };

    static instance& of(LV2_Handle handle) noexcept { return *static_cast<instance*>(handle); }

    static LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
        for (const LV2_Feature* const* f = features; f && *f; ++f) {
            if (std::strcmp((*f)->URI, LV2_URID__map) != 0)
                continue;
            const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
            return new (std::nothrow)
                instance(map->map(map->handle, LV2_ATOM__Sequence), map->map(map->handle, LV2_MIDI__MidiEvent));
        }
        return nullptr;
    }

    static void connect_port(LV2_Handle handle, std::uint32_t port, void* data) noexcept {
        if (port == midi_in)
            of(handle).in = static_cast<const LV2_Atom_Sequence*>(data);
        else if (port == midi_out)
            of(handle).out = static_cast<LV2_Atom_Sequence*>(data);
    }

    static void activate(LV2_Handle handle) noexcept { of(handle).filter.reset(); }

    static void run(LV2_Handle handle, std::uint32_t) noexcept {
        instance& self = of(handle);
        if (!self.in || !self.out)
            return;
        midi_writer out(*self.out, self.sequence_type);
        LV2_ATOM_SEQUENCE_FOREACH(self.in, event) {
            if (event->body.type == self.midi_event)
                self.filter.event(*event, out);
        }
    }

    static void cleanup(LV2_Handle handle) noexcept { delete &of(handle); }

    static const void* extension_data(const char*) noexcept { return nullptr; }
};

} // namespace zor::bench::lv2_baseline
