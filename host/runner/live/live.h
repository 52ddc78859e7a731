#pragma once

// Playing live: `orvel-host live`, a JACK client with one MIDI input port and one MIDI output
// port and a box per rendered channel between them (live_patch.h), so that a polyphonic
// keyboard plays a monophonic synthesizer through the plug-in.
//
// It plays until SIGINT or SIGTERM, or a `quit` line on standard input; the end of standard
// input does not stop it, so it runs in the background too. Every other line is a script line
// (session.h) against the boxes `ch1` to `ch16`, played on the main thread between cycles, which
// also turns the host's main loop, so that what the boxes defer to it takes effect. On the way
// out every box is cleared in a last cycle, so that no note is left hanging, and the client
// closes.
//
// Built where Debian's JACK library is (Linux); elsewhere `live` says it is not built there.

#include "render/render.h"

#include <ostream>
#include <string>
#include <vector>

namespace orvel_runner {

struct live_options {
    std::string client_name;
    box_text box;
    pedal_mode pedal = pedal_mode::sustain;
    std::vector<int> channels;             // from 0; empty: all sixteen
    std::vector<std::string> sources;      // ports to connect to the input port
    std::vector<std::string> destinations; // ports to connect the output port to
    int commands = 0;                      // the descriptor script lines are read from
};

// EXIT_SUCCESS when it played and stopped as asked, EXIT_FAILURE when it could not start (no
// JACK server, a port that is not there, a box that cannot be made), the server went away, or
// a script line did not run. Events of script lines go to `out`, the rest to `diagnostics`.
// The host must be running with its search folders set.
int run_live(const live_options& options, std::ostream& out, std::ostream& diagnostics);

} // namespace orvel_runner
