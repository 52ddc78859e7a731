#include "kelm/doc/doc_update.h"

#include "kelm/doc/path.h"

#include <iostream>

namespace qnw::kelm {
namespace {

// `file_text` without its last two components: the folder above the one holding the file.
std::string grandparent_folder(std::string file_text) {
    for (int level = 0; level < 2; ++level) {
        const std::string::size_type slash = file_text.rfind('/');
        if (slash == std::string::npos)
            throw std::runtime_error("plug-in path has no parent folder");
        file_text.erase(slash);
    }
    return file_text;
}

// The page's date, or nothing when the page is missing or its date cannot be read.
std::optional<path::date> page_date(const std::string& page_file) {
    try {
        return path{page_file, path::filetype::any, false}.date_modified();
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> doc_stale_page(const std::string& class_name) {
    const path plugin{class_name, path::filetype::external, false};
    const path::date plugin_date = plugin.date_modified();

    const path docs{grandparent_folder(std::string(plugin)) + "/docs", path::filetype::folder, true};
    const std::string docs_text{docs};
    if (docs_text.empty())
        throw std::runtime_error("docs folder has no path");

    std::string page_file = docs_text + "/" + class_name + ".orvelref.xml";
    const std::optional<path::date> page = page_date(page_file);
    if (page && *page >= plugin_date)
        return std::nullopt;
    return page_file;
}

void doc_report_update_error(const std::runtime_error& error) {
    std::cerr << "DOC UPDATE ERROR: " << error.what() << '\n' << std::flush;
}

} // namespace qnw::kelm
