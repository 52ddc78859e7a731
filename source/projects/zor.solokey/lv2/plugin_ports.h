#pragma once

// The plug-in's ports, as a table: its code connects and reads them by it, and the program that
// writes the bundle's description describes them from it, so the two never differ.
//
// MIDI comes in and goes out as atom sequences of MIDI events. Three controls: the voice's two
// settings, as integer enumerations with the object's titles and defaults, and the channel
// played (0 for every channel, else 1 to 16, the others passing through).

#include "SettingTexts.h"

#include <array>
#include <cstdint>

namespace zor::lv2 {

// The plug-in's URI: the project's own, never to change once hosts have saved sessions with it.
inline constexpr const char* plugin_uri = "urn:quillonworks:zor.solokey";

enum port_index : std::uint32_t { midi_in, midi_out, legatomode, priority, channel, port_count };

struct control_port {
    port_index index;
    const char* symbol;
    const char* name;
    std::int32_t default_value;
    std::int32_t minimum;
    std::int32_t maximum;
    const std::array<const char*, 3>* value_titles; // an enumeration's, or none
};

inline constexpr std::array<control_port, 3> control_ports{{
    {legatomode, legato_text.name, legato_text.title, 0, 0, 2, &legato_text.value_titles},
    {priority, priority_text.name, priority_text.title, 0, 0, 2, &priority_text.value_titles},
    {channel, "channel", "Channel", 0, 0, 16, nullptr},
}};

// A control's value as the voice takes it: rounded to the nearest integer within its range, and
// its default for what is no number.
std::int32_t control_value(const control_port& port, float value) noexcept;

} // namespace zor::lv2
