/*
 * Turns a text into the host's pair of folder id and name, then answers questions from that pair.
 * The constructor first searches; only when the search fails, creation is asked for and the kind
 * is a folder does it split the text into parent and new folder and have the host make it. The
 * date and the absolute path are asked of the host afresh on each call, so nothing here is cached.
 */
#include "kelm/doc/path.h"

#include <algorithm>
#include <stdexcept>

namespace qnw::kelm {
namespace {

constexpr long plugin_file_types = 2; // typelist_make's selection of plug-in files
constexpr short max_file_types = 32;  // room for the host's list of file types
constexpr std::size_t file_part_chars = 512;

// The text of a host buffer, up to its terminator or its end.
std::string buffer_text(const char* buffer, std::size_t capacity) {
    return std::string(buffer, std::find(buffer, buffer + capacity, '\0'));
}

} // namespace

path::path(const std::string& item_name, filetype kind, bool create) {
    // Copies at most one character less than the field holds; the field starts zeroed, so the text
    // stays terminated.
    item_name.copy(name, sizeof name - 1);

    orvel::t_fourcc types[max_file_types] = {};
    short type_count = 0;
    if (kind == filetype::folder)
        is_folder = true;
    else if (kind == filetype::external)
        orvel::typelist_make(types, plugin_file_types, &type_count);

    // The search works on the name field itself, which is why the creation below starts again from
    // item_name.
    if (orvel::locatefile_extended(name, &id, &type, types, type_count) == 0)
        return;
    if (!create)
        throw std::runtime_error("file not found");
    if (kind != filetype::folder)
        throw std::runtime_error("can only create folders, not files");

    char conformed[orvel::max_path_chars] = {};
    orvel::path_nameconform(item_name.c_str(), conformed, 0, 1);
    const std::string folder_text = buffer_text(conformed, sizeof conformed);
    // The last slash divides parent from new folder: "disk:/a/b" gives "disk:/a" and "b".
    const std::string::size_type slash = folder_text.rfind('/');
    if (slash == std::string::npos)
        throw std::runtime_error("no folder name provided");
    const std::string parent = folder_text.substr(0, slash);
    const std::string new_folder = folder_text.substr(slash + 1);

    short parent_id = 0;
    char file_part[file_part_chars] = {};
    if (orvel::path_frompathname(parent.c_str(), &parent_id, file_part) != 0 ||
        orvel::path_createfolder(parent_id, new_folder.c_str(), &id) != 0)
        throw std::runtime_error("error trying to create folder");
    // The id now names the new folder itself, so the name inside it must be empty.
    name[0] = '\0';
}

path::date path::date_modified() const {
    date modified = 0;
    const short result =
        is_folder ? orvel::path_getmoddate(id, &modified) : orvel::path_getfilemoddate(name, id, &modified);
    // The date starts at 0, so a call that reports success without filling it in fails here too.
    if (result != 0 || modified == 0)
        throw std::runtime_error("failed to get date modified");
    return modified;
}

path::operator std::string() const {
    char absolute[orvel::max_path_chars] = {};
    orvel::path_toabsolutesystempath(id, name, absolute);
    return buffer_text(absolute, sizeof absolute);
}

} // namespace qnw::kelm
