#pragma once

// The runner's manual page, orvel-host(1), as roff text for `man`: the synopsis of the three
// forms, what each does and the arguments it takes, all read from the command line's one table
// (command_line.h), as --help is, so that the page and the help never tell two stories. The
// build writes it with orvel-host-manual and installs it with the runner.

#include <string>

namespace orvel_runner {

std::string manual_page();

} // namespace orvel_runner
