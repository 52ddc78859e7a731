// `orvel-host live` where this build has no JACK: it says so.

#include "live/live.h"

#include <cstdlib>

namespace orvel_runner {

int run_live(const live_options&, std::ostream&, std::ostream& diagnostics) {
    diagnostics << "orvel-host: live is not built here: it needs JACK, which this build was made without (on "
                   "Debian, the package libjack-jackd2-dev)"
                << std::endl;
    return EXIT_FAILURE;
}

} // namespace orvel_runner
