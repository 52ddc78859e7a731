#include "render/output_file.h"

#include "render/interrupt_cleanup.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace orvel_runner {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr int file_flags = O_BINARY;
constexpr int new_file_mode = _S_IREAD | _S_IWRITE;
using write_size = unsigned int;
#else
constexpr int file_flags = O_CLOEXEC;
constexpr int new_file_mode = 0666; // less the umask, as for any new file
using write_size = std::size_t;
#endif
constexpr int standard_output_descriptor = 1;
constexpr const char* standard_output_name = "-";
constexpr int most_links = 40;                  // as many as the system follows in a path
constexpr std::size_t most_per_write = 1 << 30; // what one write() takes everywhere

bool is_standard_output(const std::string& name) {
    return name == standard_output_name;
}

[[noreturn]] void fail(const std::string& name, std::error_code why) {
    throw output_error((is_standard_output(name) ? "standard output" : name) + ": cannot write it: " + why.message());
}

[[noreturn]] void fail_with_errno(const std::string& name) {
    fail(name, {errno, std::generic_category()});
}

// The name with its symbolic links followed, where the name or what it leads to may be missing.
// On an error, `ec` says why and the path is as far as the links were followed.
fs::path follow_links(const std::string& name, std::error_code& ec) {
    fs::path path = name;
    for (int hops = 0;; ++hops) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found)
            ec.clear();
        if (!fs::is_symlink(status))
            return path;
        if (hops == most_links) {
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return path;
        }
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
}

void write_pieces(int fd, const std::vector<std::string_view>& contents, const std::string& name) {
    for (const std::string_view piece : contents) {
        const char* data = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const auto written = ::write(fd, data, static_cast<write_size>(std::min(left, most_per_write)));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                fail_with_errno(name);
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
}

// Writes the pieces into a descriptor of its own and closes it, whatever happens.
void write_and_close(int fd, const std::vector<std::string_view>& contents, const std::string& name) {
    try {
        write_pieces(fd, contents, name);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        fail_with_errno(name);
}

// The standard output descriptor stays open: it is the process's.
void write_standard_output(const std::vector<std::string_view>& contents, const std::string& name) {
#ifdef _WIN32
    _setmode(standard_output_descriptor, _O_BINARY);
#endif
    write_pieces(standard_output_descriptor, contents, name);
}

// The permission bits of the regular file at `target`, which the file that replaces it keeps;
// none for a new file, or on Windows, where a file has no such bits to keep.
std::optional<int> kept_mode(const fs::path& target) {
#ifndef _WIN32
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (!ec && fs::is_regular_file(status))
        return static_cast<int>(status.permissions() & fs::perms::all);
#else
    static_cast<void>(target);
#endif
    return std::nullopt;
}

// One file of write_whole: made complete by the constructor, put in place by take_place().
class pending_file {
public:
    explicit pending_file(const output_file& file) : file_(file) {
        if (is_standard_output(file.name))
            return; // written straight into at its turn
        if (file.name.empty())
            fail(file.name, std::make_error_code(std::errc::no_such_file_or_directory));
        std::error_code ec;
        const fs::file_status status = fs::status(file.name, ec);
        if (fs::is_directory(status))
            fail(file.name, std::make_error_code(std::errc::is_a_directory));
        if (status.type() == fs::file_type::none)
            fail(file.name, ec); // neither there nor missing: unreachable, a loop of links, ...
        if (fs::is_regular_file(status) || status.type() == fs::file_type::not_found) {
            const fs::path target = follow_links(file.name, ec);
            if (ec)
                fail(file.name, ec);
            write_temporary_beside(target);
        }
        // Else a device, a FIFO, ...: written straight into at its turn.
    }
    ~pending_file() { remove_temporary(); }
    pending_file(const pending_file&) = delete;
    pending_file& operator=(const pending_file&) = delete;

    void take_place() {
        if (is_standard_output(file_.name)) {
            write_standard_output(file_.contents, file_.name);
            return;
        }
        if (temporary_.empty()) {
            const int fd = ::open(file_.name.c_str(), O_WRONLY | file_flags);
            if (fd < 0)
                fail_with_errno(file_.name);
            write_and_close(fd, file_.contents, file_.name);
            return;
        }
        std::error_code ec;
        fs::rename(temporary_, target_, ec);
        if (ec)
            fail(file_.name, ec);
        cleanup_.reset();
        temporary_.clear();
    }

private:
    // A name of its own for each attempt, so that neither two runs nor a run and the leftover
    // of a killed one write the same temporary file.
    void write_temporary_beside(fs::path target) {
        target_ = std::move(target);
        const std::optional<int> kept = kept_mode(target_);
        std::random_device random;
        for (;;) {
            temporary_ = target_.string() + ".partial-" + std::to_string(random());
            cleanup_.emplace(temporary_.c_str());
            const int fd =
                ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | file_flags, kept.value_or(new_file_mode));
            if (fd >= 0) {
                try {
#ifndef _WIN32
                    // Back the bits the umask took. Where the file system keeps none (a FAT
                    // stick), the temporary stays as it was made, never more open than the file.
                    if (kept)
                        static_cast<void>(::fchmod(fd, static_cast<mode_t>(*kept)));
#endif
                    write_and_close(fd, file_.contents, file_.name);
                } catch (...) {
                    remove_temporary(); // no destructor runs for a constructor that throws
                    throw;
                }
                return;
            }
            const int reason = errno;
            cleanup_.reset();
            temporary_.clear();
            if (reason != EEXIST)
                fail(file_.name, {reason, std::generic_category()});
        }
    }

    // Removed before it is struck from the cleanup table, so that an interrupt in between
    // finds nothing left to do rather than a file nobody removes.
    void remove_temporary() {
        if (temporary_.empty())
            return;
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        cleanup_.reset();
        temporary_.clear();
    }

    const output_file& file_;
    fs::path target_;
    std::string temporary_; // empty: none on disk
    std::optional<removed_if_interrupted> cleanup_;
};

} // namespace

void write_whole(const std::vector<output_file>& files) {
    std::deque<pending_file> pending;
    for (const output_file& file : files)
        pending.emplace_back(file);
    for (pending_file& file : pending)
        file.take_place();
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    const auto where = [](const std::string& name) {
        std::error_code ignored;
        return fs::weakly_canonical(fs::absolute(follow_links(name, ignored), ignored), ignored);
    };
    return where(a) == where(b);
}

} // namespace orvel_runner
