#pragma once

// Where the runner looks for plug-ins: a list of folders, searched in order, the first plug-in
// file of a class's name winning.
//
//   1. the --path folders, in the order given;
//   2. the folders of the environment variable ORVEL_PATH, in their order, separated by ':'
//      (';' on Windows, where a drive letter is followed by ':'); empty entries name nothing;
//   3. the package installed beside the runner: PREFIX/zor/externals for PREFIX/bin/orvel-host,
//      the layout `cmake --install` gives the package and the runner under one prefix;
//   4. the build's own package folder, so that a runner in its build tree finds what the build
//      made.
//
// A --path or ORVEL_PATH folder may be a package (a folder holding externals/, as the host's
// packages folder holds them) or an externals folder itself. A --path folder that is not there
// is a usage error: the user named it on this command line. An ORVEL_PATH folder that is not
// there is kept, so that a message listing the search folders shows the mistake. The last two
// are searched only when they are there, so an installed runner whose build tree is gone does
// not name a folder of a machine it was built on.

#include <optional>
#include <string>
#include <vector>

namespace orvel_runner {

// The folder a --path value names for plug-ins: its externals/ when it holds one, else the
// value itself. Throws std::invalid_argument naming the option when the value is not a folder.
std::string plugin_folder_option(const std::string& option, const std::string& value);

// What the search list is made of, apart from the --path folders.
struct search_sources {
    std::optional<std::string> environment; // ORVEL_PATH, when it is set
    std::optional<std::string> runner;      // the running program's file, when the system says
    std::string build_folder;               // the build's externals folder
};

// The search list: the --path folders (as plugin_folder_option made them) first, then the rest
// as the sources give them.
std::vector<std::string> plugin_search_folders(const std::vector<std::string>& path_options,
                                               const search_sources& sources);

// The sources of this process: its ORVEL_PATH, its program file and the build it came from.
search_sources this_process_search_sources();

} // namespace orvel_runner
