#pragma once

// Keeping an object's reference page up to date, once per class registration.
//
// The page lives in a folder "docs" beside the folder that holds the plug-in file, named
// after the class: <package>/docs/<class name>.orvelref.xml for a plug-in file in
// <package>/<folder>/. The plug-in file is found by the host's search under the class name;
// the docs folder is created when missing. The page is written when it is missing, when its
// date cannot be read, or when it is strictly older than the plug-in file; a page as new as
// the plug-in file or newer is left alone.
//
// Nothing here stops registration: every runtime error, of the paths or of the writer, ends
// the update with a line "DOC UPDATE ERROR: " and its text on standard error.

#include "kelm/doc/doc_generate.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace qnw::kelm {

// The page file of `class_name`, when it has to be written; nothing when it is up to date.
// Creates the docs folder when missing. Throws std::runtime_error with the texts of
// path.h, and "plug-in path has no parent folder" when the plug-in file's path does not
// reach two folders up, "docs folder has no path" when the host cannot name the docs folder.
std::optional<std::string> doc_stale_page(const std::string& class_name);

// Writes "DOC UPDATE ERROR: " and the error's text as one line to standard error.
void doc_report_update_error(const std::runtime_error& error);
#if !defined(KELM_HOST_PD) // the Pd build has a doc_update of its own, below
template <class T>
void doc_update(const T& instance, std::string& class_name, const std::string& type_name) {
    try {
        if (const std::optional<std::string> page_file = doc_stale_page(class_name))
            doc_generate<T>(instance, *page_file, class_name, type_name);
    } catch (const std::runtime_error& error) {
        doc_report_update_error(error);
    }
}
#endif
} // namespace qnw::kelm

#if defined(KELM_HOST_PD)
#include "kelm/pd/class_documentation.h"
#endif
