#pragma once

// The stand-in host's file side, shared between its path functions (paths.cpp) and the rest of
// the host: the search path, the table of path ids, and switches that make a path function fail
// on demand.
//
// A path id is a short that names one folder on the real file system; 0 names nothing. Ids are
// handed out as folders are first seen (search folders, folders found or created) and stay
// valid until the table is reset.

#include "orvel_api.h"
#include "orvel_host/export.h"
#include "orvel_host/types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvel_host::paths {

// The path functions that can be made to fail.
using fault = path_fault;

// The plug-in file extension of this platform: ".so" here, ".qxo64" on 64-bit Windows, ".qxo" on
// 32-bit Windows.
ORVEL_HOST_API const char* plugin_extension();

// The file type code that typelist_make(..., 2, ...) reports for plug-in files.
ORVEL_HOST_API qnw::orvel::t_fourcc plugin_file_type();

// Search folders, searched in the order added; one added again keeps its place. Each gets a path
// id.
ORVEL_HOST_API void add_search_folder(const std::string& folder);
ORVEL_HOST_API std::vector<std::string> search_folders();

// The absolute file system path of a plug-in file named class_name + plugin_extension() in the
// search folders, the first found; nothing when there is none. A class name is a file name inside
// a search folder, never a path: one that is empty, "." or "..", or holds a '/', '\\', NUL or (on
// Windows) ':', is looked up nowhere and gives nothing.
ORVEL_HOST_API std::optional<std::string> find_plugin_file(const std::string& class_name);

// The folder a path id names; nothing for 0 or an unknown id.
ORVEL_HOST_API std::optional<std::string> folder_of(short path_id);

// While set, the named function reports failure (a non-zero result) without doing anything.
ORVEL_HOST_API void set_fault(fault which, bool failing);

// Forgets search folders, path ids and faults.
ORVEL_HOST_API void reset();

} // namespace orvel_host::paths
