/*
 * Turns stamped events into a one-track MIDI file and back, the first byte being the status and
 * the rest the data. as_file and from_file undo each other only when both get the same base.
 */
#include "stamped_render.h"

#include "orvel_host/host.h"

#include <sstream>

namespace zor::testing {

render_jack_server::render_jack_server(const std::string& program, const std::string& name,
                                       const std::string& externals)
    : jack_server(program, name, output_base("jackd")) {
    orvel_host::start();
    orvel_host::add_search_folder(externals);
}

render_jack_server::~render_jack_server() {
    // The body runs before the base class's destructor, so the host is reset first.
    orvel_host::reset();
}

// Needs at least one event, because the last one sets the end tick, and at least one byte in each.
// With base 1000, stamp 1480 becomes tick 480.
orvel_runner::midi::smf_file as_file(const std::vector<stamped_event>& sent, std::uint64_t base) {
    orvel_runner::midi::smf_file file{0, 96, {{{}, 0}}};
    for (const stamped_event& e : sent)
        file.tracks[0].events.push_back({e.stamp - base, e.bytes[0], 0, {e.bytes.begin() + 1, e.bytes.end()}});
    file.tracks[0].end_tick = file.tracks[0].events.back().tick;
    return file;
}

std::vector<stamped_event> from_file(const orvel_runner::midi::smf_file& file, std::uint64_t base) {
    std::vector<stamped_event> events;
    for (const orvel_runner::midi::smf_event& e : file.tracks[0].events) {
        std::vector<std::uint8_t> bytes{e.status};
        bytes.insert(bytes.end(), e.data.begin(), e.data.end());
        events.push_back({e.tick + base, bytes});
    }
    return events;
}

std::string text_of(const std::vector<stamped_event>& events) {
    std::ostringstream text;
    for (const stamped_event& e : events) {
        text << e.stamp << ':';
        // Cast to int, or the byte would print as a character; back to decimal for the next stamp.
        for (const std::uint8_t b : e.bytes)
            text << ' ' << std::hex << int{b} << std::dec;
        text << '\n';
    }
    return text.str();
}

} // namespace zor::testing
