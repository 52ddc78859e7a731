#pragma once

// Setting the modification time of a file or a folder, for tests that need items of a given
// age. std::filesystem does that everywhere but on Windows, where the C library it goes through
// can set neither a folder's time nor a time before 1970; there the system sets it.

#include <filesystem>

namespace zor::testing {

// Throws std::filesystem::filesystem_error when the time cannot be set.
void set_write_time(const std::filesystem::path& item, std::filesystem::file_time_type time);

} // namespace zor::testing
