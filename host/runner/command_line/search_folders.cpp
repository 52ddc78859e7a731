/*
 * Gathers the places to look for plug-ins into one ordered list. this_process_search_sources()
 * reads what belongs to the process, while plugin_search_folders() works from its arguments and
 * the disk alone, so it can be given other sources. Folders from the environment pass through
 * plugin_folder_of() here; those of the options have done so already in plugin_folder_option().
 * Duplicates are kept, and the earlier one is searched first.
 */
#include "command_line/search_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orvel_runner {

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char environment_separator = ';';
#else
constexpr char environment_separator = ':';
#endif

// With an error code the check does not throw on a file system error: a folder that is missing or
// cannot be examined counts as no folder.
bool is_folder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error);
}

// A package stands for its externals folder; any other folder for itself.
std::string plugin_folder_of(const std::string& folder) {
    const fs::path externals = fs::path(folder) / "externals";
    return is_folder(externals) ? externals.string() : folder;
}

std::vector<std::string> environment_folders(const std::string& value) {
    std::vector<std::string> folders;
    std::string::size_type start = 0;
    // With ':' as separator, "a::b" gives a from 0 to 1, skips the empty entry at 2, and takes b
    // from 3 to 4, where min() turns "not found" into the size. Start is then 5, past the size,
    // and the loop ends.
    while (start <= value.size()) {
        const std::string::size_type end = std::min(value.find(environment_separator, start), value.size());
        if (end > start)
            folders.push_back(plugin_folder_of(value.substr(start, end - start)));
        start = end + 1;
    }
    return folders;
}

// PREFIX/zor/externals for the runner PREFIX/bin/orvel-host.
fs::path package_beside(const fs::path& runner) {
    // Any ".." is folded as text without looking at the disk, so the caller still has to check
    // that the folder exists.
    return (runner.parent_path() / ORVEL_RUNNER_PACKAGE_FROM_RUNNER / "externals").lexically_normal();
}

std::optional<std::string> running_program() {
    try {
#if defined(_WIN32)
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
            if (length == 0)
                return std::nullopt;
            // A length equal to the buffer's size means the name was cut off, so the buffer
            // doubles and the call is repeated. Zero means failure.
            if (length < name.size())
                return fs::path(name.substr(0, length)).string();
            name.resize(name.size() * 2);
        }
#elif defined(__linux__)
        std::error_code error;
        // The link leads to the program's real file, however it was started.
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        if (error)
            return std::nullopt;
        return program.string();
#else
        return std::nullopt; // untested systems: the build's folder and the options remain
#endif
    } catch (const std::exception&) { // a name this system's narrow text cannot hold
        return std::nullopt;
    }
}

} // namespace

std::string plugin_folder_option(const std::string& option, const std::string& value) {
    if (!is_folder(value))
        throw std::invalid_argument(option + " " + value + ": no such folder");
    return plugin_folder_of(value);
}

std::vector<std::string> plugin_search_folders(const std::vector<std::string>& path_options,
                                               const search_sources& sources) {
    std::vector<std::string> folders = path_options;
    if (sources.environment) {
        const std::vector<std::string> named = environment_folders(*sources.environment);
        folders.insert(folders.end(), named.begin(), named.end());
    }
    if (sources.runner) {
        if (const fs::path beside = package_beside(*sources.runner); is_folder(beside))
            folders.push_back(beside.string());
    }
    // Added as given, without looking for an externals folder inside it.
    if (is_folder(sources.build_folder))
        folders.push_back(sources.build_folder);
    return folders;
}

search_sources this_process_search_sources() {
    const char* environment = std::getenv("ORVEL_PATH");
    // The null test comes first because a string cannot be made from a null pointer.
    return {environment ? std::optional<std::string>(environment) : std::nullopt, running_program(),
            ORVEL_RUNNER_EXTERNALS_DIR};
}

} // namespace orvel_runner
