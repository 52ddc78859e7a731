/*
 * Turns a file's bytes into events that own their data, and back again. Reading from bytes checks
 * the whole file through smf_view, then walks each track once more to copy its events out. Writing
 * replays the events through an smf_writer and joins its header and finished track chunks.
 */
#include "midi/smf_file.h"

#include "midi/smf_writer.h"

namespace orvel_runner::midi {

smf_file read_smf(const std::vector<std::uint8_t>& bytes) {
    return read_smf(smf_view::of(bytes.data(), bytes.size()));
}

smf_file read_smf(const smf_view& file) {
    smf_file result{file.format(), file.division(), {}};
    for (const track_bytes& track : file.tracks()) {
        smf_track& read = result.tracks.emplace_back();
        track_reader reader(track);
        for (event_view e; reader.next(e);)
            read.events.push_back({e.tick, e.status, e.meta_type, {e.data, e.data + e.size}});
        read.end_tick = reader.tick();
    }
    return result;
}

std::vector<std::uint8_t> write_smf(const smf_file& file) {
    smf_writer writer(file.format, file.division, std::vector<std::size_t>(file.tracks.size()));
    std::vector<std::uint8_t> bytes(writer.header().begin(), writer.header().end());
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        track_writer& track = writer.tracks()[t];
        for (const smf_event& e : file.tracks[t].events)
            track.put(e.view());
        // Fills in the chunk's length, so it has to come before the chunk is copied.
        track.end(file.tracks[t].end_tick);
        bytes.insert(bytes.end(), track.chunk().begin(), track.chunk().end());
    }
    return bytes;
}

} // namespace orvel_runner::midi
