#include "render/render_input.h"

#include "midi/smf_reader.h"
#include "render/render.h"

#include <algorithm>
#include <cerrno>
#include <ios>
#include <optional>
#include <system_error>

namespace orvel_runner {
namespace {

constexpr std::size_t read_step = std::size_t{1} << 16; // what a stream of unknown size is read by

[[noreturn]] void refuse_size(const std::string& name) {
    throw render_error(name + ": the file is larger than " + largest_input_text + ", the most a render reads");
}

// The size of what is left to read, where the stream can tell it.
std::optional<std::uint64_t> size_left(std::istream& in) {
    std::streambuf& buffer = *in.rdbuf();
    const std::streampos here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streampos end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    if (here == std::streampos(-1) || end == std::streampos(-1) || end < here)
        return std::nullopt;
    buffer.pubseekpos(here, std::ios::in);
    return static_cast<std::uint64_t>(end - here);
}

// Reads up to `size` bytes at `at`; returns how many came. The stream keeps no reason for a
// failure, but the system's call under it left one.
std::size_t read_some(std::istream& in, std::uint8_t* at, std::size_t size, const std::string& name) {
    errno = 0;
    in.read(reinterpret_cast<char*>(at), static_cast<std::streamsize>(size));
    if (in.bad())
        throw render_error(name + ": cannot read it: " + std::generic_category().message(errno != 0 ? errno : EIO));
    return static_cast<std::size_t>(in.gcount());
}

} // namespace

std::vector<std::uint8_t> read_input(std::istream& in, const std::string& name) {
    std::vector<std::uint8_t> bytes(midi::header_size);
    bytes.resize(read_some(in, bytes.data(), bytes.size(), name));
    midi::check_header(bytes.data(), bytes.size());
    if (bytes.size() < midi::header_size)
        return bytes;

    // A regular file: one buffer of its size, and a last read that finds its end.
    if (const std::optional<std::uint64_t> left = size_left(in)) {
        if (*left > largest_input - bytes.size())
            refuse_size(name);
        const std::size_t read = bytes.size();
        const auto size = static_cast<std::size_t>(*left);
        bytes.resize(read + size);
        bytes.resize(read + read_some(in, bytes.data() + read, size, name));
        if (in.peek() == std::istream::traits_type::eof() && !in.bad())
            return bytes;
    }
    // Else, or if it grew meanwhile: whatever more there is.
    for (;;) {
        const std::size_t read = bytes.size();
        if (read > largest_input)
            refuse_size(name);
        bytes.resize(read + std::min(read_step, largest_input + 1 - read));
        const std::size_t came = read_some(in, bytes.data() + read, bytes.size() - read, name);
        bytes.resize(read + came);
        if (came == 0)
            return bytes;
    }
}

} // namespace orvel_runner
