#pragma once

// What a JACK client sent, held against what `orvel-host render` gives for it: the events as the
// file render reads (a tick a frame, counted from a base stamp), and a render's output as
// stamped events again, in a text that shows both side by side when they differ.

#include "jack_test_support.h"

#include "midi/smf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zor::testing {

orvel_runner::midi::smf_file as_file(const std::vector<stamped_event>& sent, std::uint64_t base);
std::vector<stamped_event> from_file(const orvel_runner::midi::smf_file& file, std::uint64_t base);
// One line an event: "STAMP: BYTES", in hexadecimal.
std::string text_of(const std::vector<stamped_event>& events);

} // namespace zor::testing
