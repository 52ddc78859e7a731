#pragma once

// Where a reference page is written: a file that is replaced whole or not at all.
//
// The page goes to a temporary file beside the file it replaces and is renamed over it only
// once every byte is written, so a write that fails (a full disk) leaves the previous page,
// or none. The temporary's name holds the process id and a count of the outputs opened, so
// two processes, or two outputs in one, never share one. Whatever is not committed is
// removed again.
//
// The replacement respects what the user set up around the page:
// - a page that is a symbolic link is written through it: the file the link leads to is
//   replaced, from a temporary beside that file, and the link stays a link;
// - a page that is neither a regular file nor missing (a device, a FIFO) is written straight
//   into, since renaming over it would replace the device itself;
// - a page the user may not write is kept as it is, and so is every page in a folder that
//   may not take the temporary. "May not write" means that the file (or, outside Windows,
//   the folder) has no write permission bit set at all, or that the system refuses this
//   process write access to it. The permission bits decide even for a user the system lets
//   write anything: a page made read-only stays read-only.
//
// Every failure is a runtime error: "failed to open file stream for refpage" before anything
// is written, "failed to write refpage" when writing fails, "failed to replace refpage" when
// the written page cannot take the old one's place.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace qnw::kelm {

class page_output {
public:
    // Opens the output for `page_file`. Throws "failed to open file stream for refpage".
    explicit page_output(const std::string& page_file);
    ~page_output(); // removes the temporary file unless committed
    page_output(const page_output&) = delete;
    page_output& operator=(const page_output&) = delete;

    // Where the page's lines go; opened as text, so each line feed is the platform's line end.
    std::ostream& stream() { return out_; }

    // Closes the output and puts the page in place. Throws "failed to write refpage" or
    // "failed to replace refpage"; either way the previous page stays as it was.
    void commit();

    // The file the page finally lands in: the page, or the file its links lead to.
    const std::filesystem::path& destination() const { return destination_; }
    // The file being written before it is renamed; empty when the page is written straight into.
    const std::filesystem::path& temporary() const { return temporary_; }

private:
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    bool committed_ = false;
};

} // namespace qnw::kelm
