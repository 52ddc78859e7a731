// The stand-in host's path functions, working on the real file system.
//
// One table, guarded by a mutex, maps path ids to folders. A folder's key is its absolute path,
// lexically normalised, with '/' separators and no trailing slash. The key is textual: a folder
// reached through a symbolic link under another name gets an id of its own, so the paths the host
// reports keep the form they were given in. File system work runs outside the lock.
//
// Dates are whole seconds since the Unix epoch: files stamped within the same second compare
// equal, and a time that this count cannot express (before the epoch, or beyond the width of the
// date value) is reported as a failure rather than wrapped into a wrong order. On Windows they
// come from the system's own file times, since the C library's, which std::filesystem reads
// there, cannot tell a time before the epoch.
//
// Every text written into a caller's buffer goes through one bounded copy: a text that does not
// fit with its terminator is never written in part; the buffer gets an empty text and the call
// fails.

#include "paths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orvel_host::paths {
namespace {

namespace fs = std::filesystem;
using qnw::orvel::max_path_chars;
using qnw::orvel::t_fourcc;
using qnw::orvel::t_ptr_uint;

constexpr short succeeded = 0;
constexpr short failed = 1; // also locatefile_extended's "not found"

constexpr std::size_t file_name_chars = 512; // path_frompathname's file-name buffer
constexpr long plugin_types_selection = 2;   // typelist_make's selection of plug-in files

constexpr t_fourcc four_char_code(const char (&code)[5]) {
    return t_fourcc{static_cast<unsigned char>(code[0])} << 24 | t_fourcc{static_cast<unsigned char>(code[1])} << 16 |
           t_fourcc{static_cast<unsigned char>(code[2])} << 8 | t_fourcc{static_cast<unsigned char>(code[3])};
}

class folder_table {
public:
    // The id of a folder key, handed out when the key is first seen; 0 once every id is taken.
    short id_of(const std::string& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return id_of_locked(key);
    }

    std::optional<std::string> folder_of(short id) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (id <= 0 || static_cast<std::size_t>(id) > folders_.size())
            return std::nullopt;
        return folders_[static_cast<std::size_t>(id) - 1];
    }

    // A folder already searched stays where it was first added.
    void add_search_folder(const std::string& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(search_.begin(), search_.end(), key) == search_.end())
            search_.push_back(key);
        id_of_locked(key);
    }

    std::vector<std::string> search_folders() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return search_;
    }

    void clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        folders_.clear();
        ids_.clear();
        search_.clear();
    }

private:
    short id_of_locked(const std::string& key) {
        if (const auto known = ids_.find(key); known != ids_.end())
            return known->second;
        if (folders_.size() >= static_cast<std::size_t>(SHRT_MAX))
            return 0;
        folders_.push_back(key);
        const auto id = static_cast<short>(folders_.size());
        ids_.emplace(key, id);
        return id;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> folders_; // the folder of id n is folders_[n - 1]
    std::unordered_map<std::string, short> ids_;
    std::vector<std::string> search_;
};

// Function-local statics, so the host works even when called during another file's static
// initialisation.
folder_table& table() {
    static folder_table folders;
    return folders;
}

// The fault enumeration ends with path_toabsolutesystempath.
constexpr std::size_t fault_count = static_cast<std::size_t>(fault::path_toabsolutesystempath) + 1;

std::array<std::atomic<bool>, fault_count>& fault_flags() {
    static std::array<std::atomic<bool>, fault_count> flags{};
    return flags;
}

bool failing(fault which) {
    return fault_flags()[static_cast<std::size_t>(which)].load();
}

std::optional<std::string> folder_key(const fs::path& folder) {
    std::error_code error;
    const fs::path normal = fs::absolute(folder, error).lexically_normal();
    if (error || normal.empty())
        return std::nullopt;
    std::string key = normal.generic_string();
    if (key.size() > normal.root_path().generic_string().size() && key.back() == '/')
        key.pop_back();
    return key;
}

short id_for(const fs::path& folder) {
    const std::optional<std::string> key = folder_key(folder);
    return key ? table().id_of(*key) : short{0};
}

// The text path of `name` inside `folder`; the folder itself for an empty name.
std::string child_of(const std::string& folder, const std::string& name) {
    if (name.empty())
        return folder;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Writes `text` and its terminator into a buffer of `capacity` characters when they fit, and an
// empty text otherwise. Reports whether the text fitted.
bool write_text(char* buffer, std::size_t capacity, const std::string& text) {
    const bool fits = text.size() < capacity;
    const std::size_t length = fits ? text.size() : 0;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return fits;
}

// The file types a search accepts; a null or empty list accepts everything.
struct type_filter {
    const t_fourcc* types = nullptr;
    short count = 0;

    bool empty() const { return types == nullptr || count <= 0; }
    bool contains(t_fourcc type) const { return !empty() && std::find(types, types + count, type) != types + count; }
    bool admits(t_fourcc type) const { return empty() || contains(type); }
};

t_fourcc type_of(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string extension = plugin_extension();
    const bool is_plugin = name.size() >= extension.size() &&
                           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
    return is_plugin ? plugin_file_type() : 0;
}

// What the host reports for an item it found: the folder holding a file and the file's name, or
// a folder by its id alone with an empty name.
struct located {
    short folder_id;
    std::string name;
    t_fourcc type;
};

std::optional<located> inspect(const fs::path& item, const type_filter& filter) {
    std::error_code error;
    const fs::file_status status = fs::status(item, error);
    std::optional<located> found;
    if (fs::is_directory(status) && filter.empty())
        found = located{id_for(item), "", 0};
    // A name that ends in a separator names a folder, whatever the file system makes of it.
    else if (const t_fourcc type = type_of(item);
             fs::is_regular_file(status) && item.has_filename() && filter.admits(type))
        found = located{id_for(item.parent_path()), item.filename().string(), type};
    if (found && found->folder_id == 0)
        return std::nullopt; // no id left to name its folder
    return found;
}

std::optional<located> locate(const std::string& name, const type_filter& filter) {
    if (fs::path(name).has_root_directory())
        return inspect(name, filter);
    for (const std::string& folder : table().search_folders()) {
        if (filter.contains(plugin_file_type())) {
            if (auto found = inspect(child_of(folder, name + plugin_extension()), filter))
                return found;
        }
        if (auto found = inspect(child_of(folder, name), filter))
            return found;
    }
    return std::nullopt;
}

#if defined(_WIN32)

// The system counts file times in 100-nanosecond ticks since 1601.
std::optional<std::int64_t> unix_seconds_written(const fs::path& item) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(item.c_str(), GetFileExInfoStandard, &attributes))
        return std::nullopt;
    const FILETIME& written = attributes.ftLastWriteTime;
    const std::uint64_t ticks = std::uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime;
    constexpr std::int64_t ticks_per_second = 10'000'000;
    constexpr std::int64_t seconds_from_1601_to_unix_epoch = 11'644'473'600;
    return static_cast<std::int64_t>(ticks / ticks_per_second) - seconds_from_1601_to_unix_epoch;
}

#else

// The file clock may count from any epoch. Its epoch and the Unix epoch lie whole seconds apart,
// so one measurement rounded to seconds gives the exact distance, the same for every date.
std::chrono::seconds file_clock_to_unix_epoch() {
    static const std::chrono::seconds distance = std::chrono::round<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch() - fs::file_time_type::clock::now().time_since_epoch());
    return distance;
}

std::optional<std::int64_t> unix_seconds_written(const fs::path& item) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(item, error);
    if (error)
        return std::nullopt;
    return (std::chrono::floor<std::chrono::seconds>(written.time_since_epoch()) + file_clock_to_unix_epoch()).count();
}

#endif

short report_modification_date(const fs::path& item, t_ptr_uint* date) {
    const std::optional<std::int64_t> seconds = unix_seconds_written(item);
    if (!seconds || *seconds <= 0 || static_cast<std::uint64_t>(*seconds) > std::numeric_limits<t_ptr_uint>::max())
        return failed;
    *date = static_cast<t_ptr_uint>(*seconds);
    return succeeded;
}

// A name that stays in the folder it is joined to: one entry, neither the folder itself nor its
// parent. Both separators are refused on every platform, since a patch written on one system is
// opened on the other; a NUL would cut the name short where the system reads it; on Windows a
// ':' makes a drive prefix or names a stream of another file.
bool is_plain_name(const std::string& name) {
#if defined(_WIN32)
    constexpr std::string_view unsafe{"/\\:\0", 4};
#else
    constexpr std::string_view unsafe{"/\\\0", 3};
#endif
    return !name.empty() && name != "." && name != ".." && name.find_first_of(unsafe) == std::string::npos;
}

} // namespace

const char* plugin_extension() {
#if defined(_WIN64)
    return ".qxo64";
#elif defined(_WIN32)
    return ".qxo";
#else
    return ".so";
#endif
}

qnw::orvel::t_fourcc plugin_file_type() {
    return four_char_code("OPLG");
}

void add_search_folder(const std::string& folder) {
    if (const std::optional<std::string> key = folder_key(folder))
        table().add_search_folder(*key);
}

std::vector<std::string> search_folders() {
    return table().search_folders();
}

std::optional<std::string> find_plugin_file(const std::string& class_name) {
    if (!is_plain_name(class_name))
        return std::nullopt;
    for (const std::string& folder : table().search_folders()) {
        const std::string candidate = child_of(folder, class_name + plugin_extension());
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> folder_of(short path_id) {
    return table().folder_of(path_id);
}

void set_fault(fault which, bool fails) {
    const auto index = static_cast<std::size_t>(which);
    if (index < fault_count)
        fault_flags()[index] = fails;
}

void reset() {
    table().clear();
    for (std::atomic<bool>& flag : fault_flags())
        flag = false;
}

} // namespace orvel_host::paths

namespace qnw::orvel {
namespace paths = orvel_host::paths;

extern "C" {

ORVEL_API short locatefile_extended(char* name, short* path_id, t_fourcc* type, const t_fourcc* types,
                                    short type_count) {
    if (paths::failing(paths::fault::locatefile_extended) || !name || !path_id || !type)
        return paths::failed;
    // A name that fills the whole buffer without its terminator names nothing.
    const auto length = static_cast<std::size_t>(std::find(name, name + max_path_chars, '\0') - name);
    if (length == 0 || length == max_path_chars)
        return paths::failed;
    const auto found = paths::locate(std::string(name, length), paths::type_filter{types, type_count});
    if (!found || !paths::write_text(name, max_path_chars, found->name))
        return paths::failed;
    *path_id = found->folder_id;
    *type = found->type;
    return paths::succeeded;
}

ORVEL_API void typelist_make(t_fourcc* types, long include, short* count) {
    if (!count)
        return;
    *count = 0;
    if (include == paths::plugin_types_selection && types) {
        types[0] = paths::plugin_file_type();
        *count = 1;
    }
}

ORVEL_API short path_toabsolutesystempath(short path_id, const char* name, char* out) {
    if (paths::failing(paths::fault::path_toabsolutesystempath) || !out)
        return paths::failed;
    const std::optional<std::string> folder = paths::folder_of(path_id);
    const bool written = folder && name && paths::write_text(out, max_path_chars, paths::child_of(*folder, name));
    if (!written)
        out[0] = '\0';
    return written ? paths::succeeded : paths::failed;
}

// The stand-in knows one form of path, so the style and type arguments select nothing.
ORVEL_API short path_nameconform(const char* in, char* out, long, long) {
    if (!out)
        return paths::failed;
    if (!in) {
        out[0] = '\0';
        return paths::failed;
    }
    std::string conformed; // grows at most one past what fits, enough to tell an overflow
    for (const char* next = in; *next && conformed.size() < max_path_chars; ++next) {
        const char c = *next == '\\' ? '/' : *next;
        if (c != '/' || conformed.empty() || conformed.back() != '/')
            conformed.push_back(c);
    }
    return paths::write_text(out, max_path_chars, conformed) ? paths::succeeded : paths::failed;
}

ORVEL_API short path_frompathname(const char* path_name, short* path_id, char* file_name) {
    if (paths::failing(paths::fault::path_frompathname) || !path_name || !path_id || !file_name)
        return paths::failed;
    const auto found = paths::inspect(path_name, paths::type_filter{});
    if (!found || !paths::write_text(file_name, paths::file_name_chars, found->name)) {
        file_name[0] = '\0';
        return paths::failed;
    }
    *path_id = found->folder_id;
    return paths::succeeded;
}

ORVEL_API short path_createfolder(short parent_id, const char* name, short* new_id) {
    if (paths::failing(paths::fault::path_createfolder) || !name || !new_id)
        return paths::failed;
    const std::optional<std::string> parent = paths::folder_of(parent_id);
    if (!parent || !paths::is_plain_name(name))
        return paths::failed;
    const std::filesystem::path folder = paths::child_of(*parent, name);
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return paths::failed;
    const short id = paths::id_for(folder);
    if (id == 0)
        return paths::failed;
    *new_id = id;
    return paths::succeeded;
}

ORVEL_API short path_getmoddate(short path_id, t_ptr_uint* date) {
    if (paths::failing(paths::fault::path_getmoddate) || !date)
        return paths::failed;
    const std::optional<std::string> folder = paths::folder_of(path_id);
    return folder ? paths::report_modification_date(*folder, date) : paths::failed;
}

ORVEL_API short path_getfilemoddate(const char* name, short path_id, t_ptr_uint* date) {
    if (paths::failing(paths::fault::path_getfilemoddate) || !name || !date)
        return paths::failed;
    const std::optional<std::string> folder = paths::folder_of(path_id);
    return folder ? paths::report_modification_date(paths::child_of(*folder, name), date) : paths::failed;
}

} // extern "C"
} // namespace qnw::orvel
