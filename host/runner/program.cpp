#include "program.h"

#include "command_line/describe.h"
#include "command_line/search_folders.h"
#include "script/session.h"

#include "orvel_host/host.h"

#include <cstdlib>

namespace orvel_runner {

namespace {

// The host from start to stop, also when a box that cannot be made ends the run early. The
// patch closes quietly: the boxes' free routines run with nobody watching.
class running_host {
public:
    running_host() { orvel_host::start(); }
    ~running_host() {
        orvel_host::reset();
        orvel_host::stop();
    }
    running_host(const running_host&) = delete;
    running_host& operator=(const running_host&) = delete;
};

} // namespace

int run_program(const program_options& options, std::ostream& out, std::ostream& diagnostics) {
    const running_host host;
    for (const std::string& folder : plugin_search_folders(options.search_folders, this_process_search_sources()))
        orvel_host::add_search_folder(folder);

    int status = EXIT_SUCCESS;
    if (options.describe_class) {
        try {
            describe_class(*options.describe_class, out);
        } catch (const orvel_host::plugin_error& e) {
            diagnostics << "orvel-host: cannot load class \"" << *options.describe_class << "\": " << e.what()
                        << std::endl;
            status = EXIT_FAILURE;
        }
    }
    if (options.render && !render_file(*options.render, diagnostics))
        status = EXIT_FAILURE;
    if (options.live && run_live(*options.live, out, diagnostics) != EXIT_SUCCESS)
        status = EXIT_FAILURE;
    if (options.script) {
        session s(out);
        if (!s.play(*options.script, diagnostics))
            status = EXIT_FAILURE;
    }
    return status;
}

} // namespace orvel_runner
