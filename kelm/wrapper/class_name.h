#pragma once

// The host class name of an object, derived from the name of its source file: the file part of
// the path without the source-file extension, and a "_tilde" just before the extension written
// as "~" (the host's mark for signal objects). Only the last dot counts, and only the one
// extension is cut.

#include <string>

namespace qnw::kelm {

constexpr const char* source_file_extension = ".cpp";

std::string class_name_from_path(const std::string& source_path);

} // namespace qnw::kelm
