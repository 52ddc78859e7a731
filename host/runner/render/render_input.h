#pragma once

// The input of a render, read whole into memory, where the reader looks at it in place.
//
// The header is checked first, from the first bytes alone, so that a stream that is no MIDI
// file (a device that never ends, a file of text) is refused at once rather than read to its end
// or until memory runs out. A stream that can tell its size (a regular file) is then read into
// one buffer of exactly that size; any other (a pipe) grows its buffer as it is read. Either way
// an input larger than `largest_input` is refused, before it is read when its size is known.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace orvel_runner {

// The most a render reads.
constexpr std::size_t largest_input = std::size_t{1} << 30;
constexpr const char* largest_input_text = "1 GiB";

// Throws midi::smf_error when the header is wrong, render_error when the input is too large or
// cannot be read; `name` is the input's name for the message.
std::vector<std::uint8_t> read_input(std::istream& in, const std::string& name);

} // namespace orvel_runner
