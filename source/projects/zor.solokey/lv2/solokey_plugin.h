#pragma once

// zor.solokey as an LV2 plug-in: a voice per MIDI channel, played by the keyboard's cycle
// (keyboard/keyboard_cycle.h), the very routine `orvel-host live` plays a channel with, so a
// DAW track gets what live and render give for the same events: the held keys, re-strikes, the
// sustain pedal and the panic controllers as there, every other event passed through in order,
// each output at its input's frame.
//
// Real time: everything is made in the constructor (instantiate). run() allocates nothing,
// makes no system call and waits on no lock; the voices' mutexes are only ever taken by the one
// thread that runs the instance. The controls are read at the start of each run and take effect
// for all of it. activate() and deactivate() end every sounding note: the next run starts with
// their note-offs. A full output buffer keeps what it refuses for the next run, note-offs first,
// so no note is left sounding.

#include "keyboard/keyboard_cycle.h"
#include "keyboard/voice_line.h"
#include "plugin_ports.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>

namespace zor::lv2 {

class solokey_plugin {
public:
    struct uris {
        LV2_URID atom_sequence;
        LV2_URID midi_event;
    };

    explicit solokey_plugin(const uris& ids);
    ~solokey_plugin();
    solokey_plugin(const solokey_plugin&) = delete;
    solokey_plugin& operator=(const solokey_plugin&) = delete;

    void connect(std::uint32_t port, void* data) noexcept;
    // Activation and deactivation alike: the next run ends every sounding note first.
    void end_notes() noexcept { end_notes_ = true; }
    void run(std::uint32_t frames) noexcept;

private:
    class sequence_output;

    void apply_controls() noexcept;

    uris uris_;
    std::array<std::unique_ptr<keyboard::voice_line>, keyboard::midi_channel_count> voices_;
    std::unique_ptr<keyboard::keyboard_cycle> cycle_;
    std::unique_ptr<sequence_output> output_;
    const LV2_Atom_Sequence* midi_in_ = nullptr;
    LV2_Atom_Sequence* midi_out_ = nullptr;
    std::array<const float*, port_count> controls_{};
    std::int32_t channel_ = 0; // as the control set it: 0 for every channel
    bool end_notes_ = false;
};

} // namespace zor::lv2
