/*
 * Derives the class name from the path's text alone, dropping the directories first and then the
 * extension.
 */
#include "kelm/wrapper/class_name.h"

namespace qnw::kelm {

std::string class_name_from_path(const std::string& source_path) {
    const std::string::size_type slash = source_path.find_last_of('/');
    // A backslash separates only when the path has no forward slash.
    const std::string::size_type separator = slash != std::string::npos ? slash : source_path.find_last_of('\\');
    std::string file = separator == std::string::npos ? source_path : source_path.substr(separator + 1);

    const std::string extension = source_file_extension;
    const std::string::size_type tilde = file.find("_tilde" + extension);
    // Tested before the plain extension cut, which would leave "gain_tilde" for "gain_tilde.cpp"
    // instead of "gain~".
    if (tilde != std::string::npos)
        return file.substr(0, tilde) + "~";

    const std::string::size_type dot = file.find_last_of('.');
    if (dot != std::string::npos && file.compare(dot, std::string::npos, extension) == 0)
        return file.substr(0, dot);
    return file;
}

} // namespace qnw::kelm
