#pragma once

// A file or folder named the way the host addresses files: the id of a folder the host knows,
// and a name inside it.
//
// A path is a plain record, copied as is, owning nothing. Constructing one asks the host to
// find the item; a folder can be created instead when it is missing. Whatever the host found
// is what the record holds: for a file, the folder the host found it in and the file's name;
// for a folder, often the folder's own id and an empty name. Every failure is a runtime error
// with a fixed text.

#include "orvel_api.h"

#include <string>

namespace qnw::kelm {

class path {
public:
    // The kind of item a path names; only a folder can be created.
    enum class filetype {
        any = 0,      // no type filter for the search
        folder = 1,   // no type filter; marks the path as a folder
        external = 2, // the search accepts plug-in files only
    };

    // The host's modification date: only its order means anything, and 0 is never valid.
    using date = orvel::t_ptr_uint;

    short id = 0; // 0 names nothing
    char name[orvel::max_path_chars] = {};
    orvel::t_fourcc type = 0;
    bool is_folder = false;

    path() = default;

    // Finds `item_name` (cut to what the name field holds); when it is missing and `create`
    // is set, creates it as a folder inside the folder its text names. Throws
    // std::runtime_error: "file not found", "can only create folders, not files", "no folder
    // name provided", "error trying to create folder".
    path(const std::string& item_name, filetype kind, bool create);

    // Throws std::runtime_error "failed to get date modified" when the host cannot tell a
    // non-zero date.
    date date_modified() const;

    // The absolute path in the operating system's form; the empty text when the host cannot
    // give one.
    explicit operator std::string() const;
};

} // namespace qnw::kelm
