#pragma once

// The floor: every MIDI event copied to the output at its frame, what any MIDI filter must at
// least do.

#include "baseline_plugin.h"

namespace zor::bench::lv2_baseline {

inline constexpr const char* pass_through_uri = "urn:quillonworks:zor.bench.pass-through";

class pass_through {
public:
    void reset() noexcept {}
    void event(const LV2_Atom_Event& event, midi_writer& out) noexcept { out.copy(event); }
};

} // namespace zor::bench::lv2_baseline
