#pragma once

// Reading a Standard MIDI File of format 0 or 1 from its bytes.
//
// The whole file is in memory, so every length is checked against what is really there before
// anything is read or allocated: a bad file costs an error, never a read past the end. Each
// error names the byte offset where the file stops making sense. The reader is strict where a
// guess could change the music (a truncated chunk or event, a data byte without a status, a
// track without its end) and lenient where the format itself allows it: chunks of unknown type
// are skipped, a header longer than six bytes has its extra bytes skipped, and running status
// carries on across meta and system exclusive events (the format cancels it there, but a data
// byte after them can mean nothing else).

#include "midi/smf.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_runner::midi {

class smf_error : public std::runtime_error {
public:
    smf_error(std::size_t offset, const std::string& what) : std::runtime_error(what), offset_(offset) {}
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// Throws smf_error.
smf_file read_smf(const std::vector<std::uint8_t>& bytes);

} // namespace orvel_runner::midi
