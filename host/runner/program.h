#pragma once

// The runner as a whole, once its arguments are read: start the host, make the search folders
// known (search_folders.h), list a class, render a MIDI file and play a script, stop the host. The exit status says
// whether everything asked for was done.

#include "live/live.h"
#include "render/render.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvel_runner {

struct program_options {
    std::vector<std::string> search_folders; // the --path folders; the rest of the search follows them
    std::optional<std::string> describe_class;
    std::optional<render_options> render;
    std::optional<live_options> live;
    std::istream* script = nullptr; // none: nothing to play
};

// EXIT_SUCCESS, or EXIT_FAILURE when the class cannot be loaded, the render failed, live stopped
// on a failure (live.h) or a script line did not run. Events go to `out`, what went wrong to `diagnostics`.
// Throws box_error (chain/chain_boxes.h) when the render's or live's box cannot be made as
// written, before anything plays.
int run_program(const program_options& options, std::ostream& out, std::ostream& diagnostics);

} // namespace orvel_runner
