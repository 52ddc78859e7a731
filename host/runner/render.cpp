#include "render.h"

#include "channel_player.h"

#include "midi/smf_reader.h"
#include "midi/smf_writer.h"
#include "output_file.h"
#include "piano_roll.h"
#include "standard_output.h"

#include "orvel_host/console.h"
#include "orvel_host/patch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace orvel_runner {

using midi::smf_event;
using midi::smf_file;

namespace {

box_text read_one_box(const std::string& text, const std::string& whole) {
    std::vector<orvel_host::t_atom> atoms = orvel_host::parse_atoms(text);
    if (atoms.empty() || atoms.front().a_type != qnw::orvel::atomtype_sym)
        throw std::invalid_argument("--box \"" + whole + "\" " + (text == whole ? "does" : "has a box that does") +
                                    " not start with a class name");
    box_text box{text, atoms.front().a_w.w_sym->s_name, {}, {}};
    box.args.assign(atoms.begin() + 1, atoms.end());
    return box;
}

} // namespace

box_text read_box_text(const std::string& text) {
    std::size_t end = text.find('|');
    box_text box = read_one_box(text.substr(0, end), text);
    while (end != std::string::npos) {
        const std::size_t start = end + 1;
        end = text.find('|', start);
        box.later.push_back(read_one_box(text.substr(start, end == std::string::npos ? end : end - start), text));
    }
    if (!box.later.empty())
        box.text = text;
    return box;
}

namespace {

// What the host shows while a render runs: the values leaving outlets go to the channel box
// that is playing, and the console's first error is kept. Only one box is played at a time, on
// this thread, so no lock is needed.
class host_watch {
public:
    host_watch() {
        orvel_host::observe_outlets([](const orvel_host::sent_value& v) { collect(v); });
        orvel_host::observe_console([this](const orvel_host::console_line& line) {
            if (line.kind == orvel_host::console_line::kind::error && !error_)
                error_ = line.text;
        });
    }
    ~host_watch() {
        orvel_host::observe_outlets(nullptr);
        orvel_host::observe_console(nullptr);
    }
    host_watch(const host_watch&) = delete;
    host_watch& operator=(const host_watch&) = delete;

    // Throws the first console error shown so far.
    void check(const box_text& box) const {
        if (error_)
            throw render_error("box \"" + box.text + "\": " + *error_);
    }

private:
    std::optional<std::string> error_;
};

// Runs fn, a call into the plug-in: what the plug-in throws becomes a render_error about the box.
template <class Fn>
auto into_box(const box_text& box, Fn&& fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        throw render_error("box \"" + box.text + "\": " + e.what());
    }
}

// The note messages of a channel, appended to a track at the tick of the event that caused them.
class track_sink final : public note_sink {
public:
    explicit track_sink(std::vector<smf_event>& events) : events_(events) {}
    void at(std::uint64_t tick) { tick_ = tick; }
    void send(const note_message& m) override { events_.push_back({tick_, m.status, 0, {m.note, m.velocity}}); }

private:
    std::vector<smf_event>& events_;
    std::uint64_t tick_ = 0;
};

// One channel's boxes, owned, and the track its line is drawn into: the box the notes go
// through and the later boxes of its chain, which its velocities pass through in order.
class channel_line {
public:
    channel_line(const box_text& box, int channel, pedal_mode pedal, const host_watch& watch, note_moment& moment,
                 std::vector<smf_event>& home)
        : box_(box), out_(home) {
        try {
            boxes_.push_back(make_box(box, watch));
            for (const box_text& later : box.later)
                boxes_.push_back(make_box(later, watch));
            const std::vector<orvel_host::t_object*> chain(boxes_.begin() + 1, boxes_.end());
            channel_.emplace(boxes_.front(), channel, connect_chain(boxes_.front(), chain), pedal, moment, out_);
        } catch (const std::invalid_argument& e) {
            free_boxes();
            throw render_error("box \"" + box.text + "\": " + e.what());
        } catch (...) {
            free_boxes();
            throw;
        }
    }
    ~channel_line() { free_boxes(); }
    channel_line(const channel_line&) = delete;
    channel_line& operator=(const channel_line&) = delete;

    // Whether the event passes on as well.
    bool play(const smf_event& e) {
        out_.at(e.tick);
        const std::uint8_t bytes[] = {e.status, e.data.size() > 0 ? e.data[0] : std::uint8_t{0},
                                      e.data.size() > 1 ? e.data[1] : std::uint8_t{0}};
        const bool passes = into_box(box_, [&] { return channel_->play(bytes, 1 + e.data.size()); });
        check();
        return passes;
    }

    // At the end of the input: clears the box, so that the note it sounds ends at `tick`, and
    // ends there whatever else still sounds.
    void finish(std::uint64_t tick) {
        out_.at(tick);
        into_box(box_, [&] { channel_->finish(); });
        check();
    }

    bool fell_silent() const { return channel_->box().fell_silent(); }

private:
    static orvel_host::t_object* make_box(const box_text& box, const host_watch& watch) {
        orvel_host::t_object* made = into_box(box, [&] { return orvel_host::new_box(box.class_name, box.args); });
        if (!made) {
            watch.check(box); // the host says why, as a rule
            throw render_error("box \"" + box.text + "\": cannot make it");
        }
        return made;
    }

    void free_boxes() noexcept {
        for (orvel_host::t_object* made : boxes_)
            orvel_host::free_box(made);
        boxes_.clear();
    }

    void check() const {
        if (const std::optional<box_fault>& fault = channel_->box().fault())
            throw render_error("box \"" + box_.text + "\": " + fault->text());
    }

    const box_text& box_;
    std::vector<orvel_host::t_object*> boxes_; // the chain's boxes, the notes' box first
    track_sink out_;
    std::optional<channel_player> channel_;
};

} // namespace

render_result render_channels(const smf_file& input, const box_text& box, const std::vector<int>& channels,
                              pedal_mode pedal) {
    std::array<bool, midi_channel_count> wanted{};
    for (const int channel : channels)
        wanted.at(static_cast<std::size_t>(channel)) = true;
    const bool every_channel = channels.empty();

    // Each rendered channel's output goes to the track of its first note event.
    std::array<std::optional<std::size_t>, midi_channel_count> home_track;
    for (std::size_t t = 0; t < input.tracks.size(); ++t)
        for (const smf_event& e : input.tracks[t].events)
            if (const auto key = midi::key_event_of(e)) {
                const auto c = static_cast<std::size_t>(key->channel);
                if ((every_channel || wanted[c]) && !home_track[c])
                    home_track[c] = t;
            }

    smf_file output{input.format, input.division, {}};
    for (const midi::smf_track& track : input.tracks) {
        output.tracks.push_back({{}, track.end_tick});
        output.tracks.back().events.reserve(track.events.size()); // as many as it gave, as a rule
    }

    host_watch watch;
    note_moment moment;
    std::array<std::unique_ptr<channel_line>, midi_channel_count> lines;
    for (std::size_t c = 0; c < midi_channel_count; ++c)
        if (home_track[c])
            lines[c] = std::make_unique<channel_line>(box, static_cast<int>(c), pedal, watch, moment,
                                                      output.tracks[*home_track[c]].events);
    watch.check(box); // what was wrong with the box's arguments
    std::uint64_t tick = 0;
    for (const midi::placed_event& placed : midi::time_order(input)) {
        const smf_event& e = *placed.event;
        if (e.tick != tick) {
            moment.flush();
            tick = e.tick;
        }
        const bool channel_message = e.status >= 0x80 && e.status < midi::sysex_status;
        channel_line* line = channel_message ? lines[e.status & 0x0F].get() : nullptr;
        if (line && !line->play(e))
            continue;
        moment.flush();
        output.tracks[placed.track].events.push_back(e);
    }
    moment.flush();

    // What still sounds ends with the track that holds it.
    render_result result{{}, {}};
    for (std::size_t c = 0; c < midi_channel_count; ++c) {
        if (!lines[c])
            continue;
        const midi::smf_track& home = output.tracks[*home_track[c]];
        const std::uint64_t end =
            home.events.empty() ? home.end_tick : std::max(home.end_tick, home.events.back().tick);
        lines[c]->finish(end);
        moment.flush();
        if (lines[c]->fell_silent())
            result.silent_channels.push_back(static_cast<int>(c));
    }
    watch.check(box);
    result.file = std::move(output);
    return result;
}

namespace {

std::vector<std::uint8_t> read_all(const render_options& options) {
    std::vector<std::uint8_t> bytes;
    std::array<char, 1 << 16> chunk;
    while (options.input->read(chunk.data(), chunk.size()) || options.input->gcount() > 0)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + options.input->gcount());
    if (options.input->bad())
        throw render_error(options.input_name + ": cannot read it");
    return bytes;
}

} // namespace

bool render_file(const render_options& options, std::ostream& diagnostics) {
    try {
        const smf_file input = midi::read_smf(read_all(options));
        // What the plug-ins print while they play stays out of an output written to standard
        // output.
        const render_result rendered = [&] {
            const standard_output_redirect plugins_print{standard_output_redirect::destination::standard_error};
            return render_channels(input, options.box, options.channels, options.pedal);
        }();
        const smf_file& output = rendered.file;
        for (const int channel : rendered.silent_channels)
            diagnostics << "orvel-host: warning: channel " << channel + 1 << " is silent: box \"" << options.box.text
                        << "\" started no note for its note-ons" << std::endl;
        std::vector<std::uint8_t> bytes;
        try {
            bytes = midi::write_smf(output);
        } catch (const midi::smf_write_error& e) {
            throw render_error(options.output + ": " + e.what());
        }
        std::vector<output_file> files{{options.output, std::string(bytes.begin(), bytes.end())}};
        if (options.svg)
            files.push_back({*options.svg, piano_roll_svg({options.input_name, options.box.text, input, output},
                                                          options.piano_roll)});
        write_whole(files);
        return true;
    } catch (const midi::smf_error& e) {
        diagnostics << "orvel-host: " << options.input_name << ": offset " << e.offset() << ": " << e.what()
                    << std::endl;
    } catch (const std::exception& e) { // a render_error, an output_error, or out of memory
        diagnostics << "orvel-host: " << e.what() << std::endl;
    }
    return false;
}

} // namespace orvel_runner
