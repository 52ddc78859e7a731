/*
 * Runs the built command-line program on MIDI input and hands back the messages of the file it
 * wrote. Events given in memory first become a file in the caller's folder, then take the same
 * path as a file given by name: run, check the exit status, read the output, flatten it into
 * messages in playing order.
 */
#include "render_reference.h"

#include "midi/smf_file.h"
#include "midi/time_order.h"

#include "program_run.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zor::testing {

namespace fs = std::filesystem;
namespace midi = orvel_runner::midi;

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<midi_at> played_messages(const std::vector<std::uint8_t>& file) {
    const midi::smf_view view = midi::smf_view::of(file.data(), file.size());
    std::vector<midi_at> messages;
    midi::time_order order(view);
    for (midi::placed_event placed; order.next(placed);) {
        const midi::event_view& e = placed.event;
        // Tempo, track names and the like belong to the file and are not sent as MIDI, so a
        // plug-in's output has nothing to match them.
        if (e.status == midi::meta_status)
            continue;
        midi_at message{static_cast<std::int64_t>(e.tick), {}};
        // An escape's status only frames raw bytes in the file. Others keep theirs: 90 with data
        // 3C 64 gives 90 3C 64.
        if (e.status != midi::sysex_escape_status)
            message.bytes.push_back(e.status);
        message.bytes.insert(message.bytes.end(), e.data, e.data + e.size);
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<midi_at> rendered(const fs::path& input, const play_settings& settings, const fs::path& folder) {
    // The suffix keeps the output off the input when both share a folder: events.mid gives
    // events-rendered.mid.
    const fs::path output = folder / (input.stem().string() + "-rendered.mid");
    std::vector<std::string> args{"render",
                                  input.string(),
                                  "-o",
                                  output.string(),
                                  "--box",
                                  "zor.solokey @legatomode " + std::to_string(settings.legatomode) + " @priority " +
                                      std::to_string(settings.priority)};
    if (settings.channel != 0)
        args.insert(args.end(), {"--channel", std::to_string(settings.channel)});
    const program_run render =
        run_program(ORVEL_HOST_PROGRAM, args, folder, input.stem().string() + "-render", {}, std::chrono::seconds{60});
    if (render.status != 0)
        throw std::runtime_error("orvel-host render " + input.string() + " failed:\n" + render.standard_error +
                                 render.standard_output);
    return played_messages(read_file(output));
}

std::vector<midi_at> rendered(const std::vector<midi_at>& events, std::int64_t end, const play_settings& settings,
                              const fs::path& folder) {
    // Neither `end` nor a frame may be negative: the unsigned cast would make it a huge tick.
    midi::smf_file file{0, 96, {midi::smf_track{{}, static_cast<std::uint64_t>(end)}}};
    for (const midi_at& e : events) {
        // The split into status and data below needs at least one byte.
        if (e.bytes.empty())
            throw std::invalid_argument("an empty message has no place in a MIDI file");
        file.tracks[0].events.push_back(
            {static_cast<std::uint64_t>(e.frame), e.bytes[0], 0, {e.bytes.begin() + 1, e.bytes.end()}});
    }
    const fs::path input = folder / "events.mid";
    const std::vector<std::uint8_t> bytes = midi::write_smf(file);
    // The temporary stream closes at the end of this statement, so the file is flushed before the
    // program opens it.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return rendered(input, settings, folder);
}

} // namespace zor::testing
