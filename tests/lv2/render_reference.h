#pragma once

// What `orvel-host render` makes of MIDI events, for comparing another binding with it: the
// events written as a Standard MIDI File of one track (one tick a frame), rendered by the built
// runner as a user runs it, and the rendered file's messages read back with their ticks.

#include "lilv_host.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zor::testing {

// The settings of a render, as the plug-in's controls name them.
struct play_settings {
    int legatomode = 0;
    int priority = 0;
    int channel = 0; // 0: every channel; else the one rendered, from 1
};

// The messages of a MIDI file in the order they are played, ticks as frames: channel messages
// and system exclusive ones (F0 first); meta events left out. Throws what the reader throws.
std::vector<midi_at> played_messages(const std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// `input` rendered by ORVEL_HOST_PROGRAM into `folder`: the output's messages. Throws
// std::runtime_error, with what the runner said, when it does not exit with 0.
std::vector<midi_at> rendered(const std::filesystem::path& input, const play_settings& settings,
                              const std::filesystem::path& folder);

// The same for events written into `folder` as a file of one track that ends at `end`.
std::vector<midi_at> rendered(const std::vector<midi_at>& events, std::int64_t end, const play_settings& settings,
                              const std::filesystem::path& folder);

} // namespace zor::testing
