#include "kelm/doc/page_output.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qnw::kelm {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void cannot_open() {
    throw std::runtime_error("failed to open file stream for refpage");
}

// As many links in a row as the system itself follows before it gives up on a loop.
constexpr int max_link_hops = 40;

// The file that `page` names once every symbolic link on the way is followed; the last link's
// target may be missing. A loop of links cannot be opened.
fs::path follow_links(fs::path page) {
    for (int hops = 0; hops < max_link_hops; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(page, error)))
            return page;
        const fs::path target = fs::read_symlink(page, error);
        if (error)
            cannot_open();
        page = target.is_absolute() ? target : page.parent_path() / target;
    }
    cannot_open();
}

// Whether this process may write `item`: some write permission bit is set, and the system
// grants this process write access.
bool may_write(const fs::path& item) {
    std::error_code error;
    const fs::perms perms = fs::status(item, error).permissions();
    constexpr fs::perms any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (error || (perms & any_write) == fs::perms::none)
        return false;
#if defined(_WIN32)
    return true;
#else
    return ::faccessat(AT_FDCWD, item.c_str(), W_OK, AT_EACCESS) == 0;
#endif
}

// Whether a new file may be made in `folder`. A Windows folder's read-only flag says nothing
// about the files in it, so there only opening the file tells.
bool folder_takes_new_files([[maybe_unused]] const fs::path& folder) {
#if defined(_WIN32)
    return true;
#else
    return may_write(folder.empty() ? fs::path{"."} : folder);
#endif
}

unsigned long process_id() {
#if defined(_WIN32)
    return static_cast<unsigned long>(::_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// A name beside `destination` that no file has yet: the process id and a count of the
// temporaries this process has asked for. A name a file left behind is passed over.
fs::path unused_temporary_name(const fs::path& destination) {
    static std::atomic<unsigned long> count{0};
    const std::string stem = destination.string() + ".tmp-" + std::to_string(process_id()) + "-";
    for (;;) {
        fs::path name{stem + std::to_string(count++)};
        std::error_code error;
        if (!fs::exists(fs::symlink_status(name, error)))
            return name;
    }
}

} // namespace

page_output::page_output(const std::string& page_file) : destination_{follow_links(page_file)} {
    std::error_code error;
    const fs::file_status status = fs::status(destination_, error);
    const bool replaced_whole = !fs::exists(status) || fs::is_regular_file(status);
    if (fs::exists(status) && !may_write(destination_))
        cannot_open();
    if (replaced_whole) {
        if (!folder_takes_new_files(destination_.parent_path()))
            cannot_open();
        temporary_ = unused_temporary_name(destination_);
        out_.open(temporary_);
    } else {
        out_.open(destination_);
    }
    if (!out_) {
        temporary_.clear(); // nothing was made
        cannot_open();
    }
}

page_output::~page_output() {
    if (committed_ || temporary_.empty())
        return;
    out_.close(); // Windows removes no open file
    std::error_code ignored;
    fs::remove(temporary_, ignored);
}

void page_output::commit() {
    out_.close();
    if (!out_)
        throw std::runtime_error("failed to write refpage");
    if (!temporary_.empty()) {
        std::error_code error;
        fs::rename(temporary_, destination_, error);
        if (error)
            throw std::runtime_error("failed to replace refpage");
    }
    committed_ = true;
}

} // namespace qnw::kelm
