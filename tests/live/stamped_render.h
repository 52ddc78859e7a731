#pragma once

// What a JACK client sent, held against what `orvel-host render` gives for it: the events as the
// file render reads (a tick a frame, counted from a base stamp), and a render's output as
// stamped events again, in a text that shows both side by side when they differ; and the
// server of a suite that does so, with the stand-in host that renders beside it.

#include "jack_test_support.h"

#include "midi/smf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zor::testing {

// A suite's JACK server (as jack_server) and the stand-in host, which finds the build's plug-ins
// in `externals`, started and stopped together.
class render_jack_server : public jack_server {
public:
    render_jack_server(const std::string& program, const std::string& name, const std::string& externals);
    ~render_jack_server();
    render_jack_server(const render_jack_server&) = delete;
    render_jack_server& operator=(const render_jack_server&) = delete;
};

orvel_runner::midi::smf_file as_file(const std::vector<stamped_event>& sent, std::uint64_t base);
std::vector<stamped_event> from_file(const orvel_runner::midi::smf_file& file, std::uint64_t base);
// One line an event: "STAMP: BYTES", in hexadecimal.
std::string text_of(const std::vector<stamped_event>& events);

} // namespace zor::testing
