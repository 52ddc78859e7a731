#pragma once

// Output files written whole or not at all. Every file of a command is first made complete in a
// temporary file beside the file it replaces; only once all of them are does each take its place,
// in the order given, so a failure leaves every file as it was and an interrupted run leaves no
// temporary behind (interrupt_cleanup.h). The price is room for a second copy of each file
// until it is in place.
//
// What a name stands for decides how it is written:
// - a missing name or a regular file: the temporary is renamed over it; a file replaced keeps its
//   permission bits (a file only its owner may read stays so, and the temporary is never more
//   open than the file it replaces);
// - a symbolic link: the file it leads to is written that way, and the link stays a link;
// - a device, a FIFO or another special file: written straight into at its turn, so that
//   `-o /dev/stdout` feeds a pipe and `-o /dev/null` stays the device;
// - `-`: the process's standard output, written straight into at its turn, as bytes (on Windows
//   too, where it is set to binary first); messages call it "standard output";
// - a folder: an error.
//
// A write past the process's file-size limit (RLIMIT_FSIZE) is a write error like any other,
// "File too large", and its temporary is removed (interrupt_cleanup.h).

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_runner {

struct output_file {
    std::string name;
    // What the file holds, piece after piece; the pieces stay the caller's.
    std::vector<std::string_view> contents;
};

// Why an output file could not be written: "NAME: cannot write it: REASON", the name as given
// (or "standard output") and the system's reason.
class output_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the files as described above. Throws output_error for the first file that cannot be
// written: nothing has changed when its temporary could not be made, and the files before it
// are in place when it could not take its own place.
void write_whole(const std::vector<output_file>& files);

// Whether two names stand for the same file: the same file where both exist, else the same name
// once symbolic links are followed and the name is made absolute.
bool same_file(const std::string& a, const std::string& b);

} // namespace orvel_runner
