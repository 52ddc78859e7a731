#include "render/render.h"

#include "chain/chain_boxes.h"
#include "chain/channel_box.h"
#include "chain/host_watch.h"
#include "chain/keyboard_names.h"

#include "midi/time_order.h"
#include "piano_roll/piano_roll.h"
#include "render/output_file.h"
#include "render/render_input.h"
#include "render/standard_output.h"

#include "orvel_host/console.h"
#include "orvel_host/patch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace orvel_runner {

namespace {

// What the host shows while a render runs: the values leaving outlets go to the channel box
// that is playing, and the console's first error is kept. Only one box is played at a time, on
// this thread, so no lock is needed.
class render_watch {
public:
    // Throws the first console error shown so far.
    void check(const box_text& box) const {
        if (error_)
            throw render_error("box \"" + box.text + "\": " + *error_);
    }

private:
    std::optional<std::string> error_;
    host_watch watch_{nullptr, [this](const orvel_host::console_line& line) {
                          if (line.kind == orvel_host::console_line::kind::error && !error_)
                              error_ = line.text;
                      }};
};

// Runs fn, a call into the plug-in: what the plug-in throws becomes a render_error about the box.
template <class Fn>
auto into_box(const box_text& box, Fn&& fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        throw; // not the box's fault
    } catch (const std::exception& e) {
        throw render_error("box \"" + box.text + "\": " + e.what());
    }
}

// The note messages of a channel, written into a track at the tick of the event that caused them.
class track_sink final : public note_sink {
public:
    explicit track_sink(midi::track_writer& track) : track_(track) {}
    void at(std::uint64_t tick) { tick_ = tick; }
    void send(const note_message& m) override { track_.put_channel(tick_, m.status, m.note, m.velocity); }

private:
    midi::track_writer& track_;
    std::uint64_t tick_ = 0;
};

// A chain's boxes, made for one channel and freed with it.
class owned_chain {
public:
    // Throws box_error.
    explicit owned_chain(const box_text& box) {
        boxes_.reserve(box.boxes.size());
        try {
            links_ = make_chain(box, [this](const written_box& written, std::size_t position) {
                orvel_host::t_object* made = new_box_of(written, position);
                if (made)
                    boxes_.push_back(made);
                return made;
            });
        } catch (...) {
            free_boxes();
            throw;
        }
    }
    ~owned_chain() { free_boxes(); }
    owned_chain(const owned_chain&) = delete;
    owned_chain& operator=(const owned_chain&) = delete;

    const chain_links& links() const { return links_; }

private:
    void free_boxes() noexcept {
        for (orvel_host::t_object* made : boxes_)
            orvel_host::free_box(made);
        boxes_.clear();
    }

    std::vector<orvel_host::t_object*> boxes_;
    chain_links links_;
};

// One channel's chain and the track its line is drawn into.
class channel_line {
public:
    channel_line(const box_text& box, int channel, pedal_mode pedal, note_moment& moment, midi::track_writer& home)
        : box_(box), chain_(box), out_(home), line_(chain_.links(), channel),
          channel_(line_, channel, pedal, moment, out_) {}

    // Whether the event passes on as well.
    bool play(const midi::event_view& e) {
        out_.at(e.tick);
        const std::uint8_t bytes[] = {e.status, e.size > 0 ? e.data[0] : std::uint8_t{0},
                                      e.size > 1 ? e.data[1] : std::uint8_t{0}};
        const bool passes = into_box(box_, [&] { return channel_.play(bytes, 1 + e.size); });
        check();
        return passes;
    }

    // At the end of the input: clears the chain, so that the note it sounds ends at `tick`, and
    // ends there whatever else still sounds.
    void finish(std::uint64_t tick) {
        out_.at(tick);
        into_box(box_, [&] { channel_.finish(); });
        check();
    }

    bool fell_silent() const { return line_.fell_silent(); }

private:
    void check() const {
        if (const std::optional<box_fault>& fault = line_.fault())
            throw render_error("box \"" + box_.text + "\": " + fault->text());
    }

    const box_text& box_;
    owned_chain chain_;
    track_sink out_;
    channel_box line_;
    channel_player channel_;
};

// What one pass over the input tells before any box is made: the track each rendered channel's
// line goes to, the track of its first note event, and the room each output track needs as a
// rule: what passes through it, and twice the bytes of the notes of the channels whose line it
// holds (a key's press or release may end one note and start another).
struct track_plan {
    std::array<std::optional<std::size_t>, midi_channel_count> home_track;
    std::vector<std::size_t> expected_sizes;
};

track_plan plan_tracks(const midi::smf_view& input, const std::array<bool, midi_channel_count>& rendered) {
    track_plan plan;
    plan.expected_sizes.assign(input.tracks().size(), 0);
    std::array<std::size_t, midi_channel_count> note_bytes{};
    for (std::size_t t = 0; t < input.tracks().size(); ++t) {
        midi::track_reader reader(input.tracks()[t]);
        std::uint64_t tick = 0;
        for (midi::event_view e; reader.next(e); tick = e.tick) {
            const std::size_t size = midi::written_size(e, e.tick - tick);
            const auto key = midi::key_event_of(e);
            const auto c = key ? static_cast<std::size_t>(key->channel) : 0;
            if (key && rendered[c]) {
                if (!plan.home_track[c])
                    plan.home_track[c] = t;
                note_bytes[c] += 2 * size;
            } else {
                plan.expected_sizes[t] += size;
            }
        }
    }
    for (std::size_t c = 0; c < midi_channel_count; ++c)
        if (plan.home_track[c])
            plan.expected_sizes[*plan.home_track[c]] += note_bytes[c];
    return plan;
}

} // namespace

rendered_file render_channels(const midi::smf_view& input, const box_text& box, const std::vector<int>& channels,
                              pedal_mode pedal) {
    std::array<bool, midi_channel_count> rendered{};
    for (const int channel : channels)
        rendered.at(static_cast<std::size_t>(channel)) = true;
    if (channels.empty())
        rendered.fill(true);
    const track_plan plan = plan_tracks(input, rendered);

    rendered_file result{midi::smf_writer(input.format(), input.division(), plan.expected_sizes), {}, {}};
    std::vector<midi::track_writer>& tracks = result.output.tracks();
    const render_watch watch;
    note_moment moment;
    std::array<std::unique_ptr<channel_line>, midi_channel_count> lines;
    for (std::size_t c = 0; c < midi_channel_count; ++c) {
        if (plan.home_track[c]) {
            lines[c] =
                std::make_unique<channel_line>(box, static_cast<int>(c), pedal, moment, tracks[*plan.home_track[c]]);
            result.rendered_channels.push_back(static_cast<int>(c));
        }
    }
    if (result.rendered_channels.empty()) {
        // With no notes to render, a box that cannot be made as written is an error all the same.
        const owned_chain made_as_written(box);
    }
    std::uint64_t tick = 0;
    midi::time_order events(input);
    for (midi::placed_event placed; events.next(placed);) {
        const midi::event_view& e = placed.event;
        if (e.tick != tick) {
            moment.flush();
            tick = e.tick;
        }
        channel_line* line = e.channel_message() ? lines[e.status & 0x0F].get() : nullptr;
        if (line && !line->play(e))
            continue;
        moment.flush();
        tracks[placed.track].put(e);
    }
    moment.flush();

    // What still sounds ends with the track that holds it.
    for (std::size_t c = 0; c < midi_channel_count; ++c) {
        if (!lines[c])
            continue;
        const std::size_t home = *plan.home_track[c];
        lines[c]->finish(std::max(input.tracks()[home].end_tick, tracks[home].last_tick()));
        moment.flush();
        if (lines[c]->fell_silent())
            result.silent_channels.push_back(static_cast<int>(c));
    }
    watch.check(box);
    for (std::size_t t = 0; t < tracks.size(); ++t)
        tracks[t].end(input.tracks()[t].end_tick);
    return result;
}

render_result render_channels(const midi::smf_file& input, const box_text& box, const std::vector<int>& channels,
                              pedal_mode pedal) {
    const std::vector<std::uint8_t> bytes = midi::write_smf(input);
    const rendered_file rendered =
        render_channels(midi::smf_view::of(bytes.data(), bytes.size()), box, channels, pedal);
    return {midi::read_smf(rendered.output.view()), rendered.silent_channels};
}

namespace {

std::string_view text_of(const std::uint8_t* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// The output file's pieces: the header chunk, then each track's chunk.
// The channels asked for, once each and in order, that the render found no notes on.
std::vector<int> channels_without_notes(const std::vector<int>& asked, const std::vector<int>& rendered) {
    std::vector<int> without;
    for (int channel = 0; channel < midi_channel_count; ++channel)
        if (std::count(asked.begin(), asked.end(), channel) != 0 &&
            std::count(rendered.begin(), rendered.end(), channel) == 0)
            without.push_back(channel);
    return without;
}

std::vector<std::string_view> pieces_of(const midi::smf_writer& output) {
    std::vector<std::string_view> pieces{text_of(output.header().data(), output.header().size())};
    for (const midi::track_writer& track : output.tracks())
        pieces.push_back(text_of(track.chunk().data(), track.chunk().size()));
    return pieces;
}

} // namespace

bool render_file(const render_options& options, std::ostream& diagnostics) {
    try {
        const std::vector<std::uint8_t> bytes = read_input(*options.input, options.input_name);
        const midi::smf_view input = midi::smf_view::of(bytes.data(), bytes.size());
        // What the plug-ins print while they play stays out of an output written to standard
        // output.
        const rendered_file rendered = [&] {
            const standard_output_redirect plugins_print{standard_output_redirect::destination::standard_error};
            try {
                return render_channels(input, options.box, options.channels, options.pedal);
            } catch (const midi::smf_write_error& e) {
                throw render_error(options.output + ": " + e.what());
            }
        }();
        for (const int channel : channels_without_notes(options.channels, rendered.rendered_channels))
            diagnostics << "orvel-host: warning: --channel " << channel + 1 << ": " << options.input_name
                        << " has no notes on channel " << channel + 1 << std::endl;
        for (const int channel : rendered.silent_channels)
            diagnostics << "orvel-host: warning: channel " << channel + 1 << " is silent: box \"" << options.box.text
                        << "\" started no note for its note-ons" << std::endl;
        std::vector<output_file> files{{options.output, pieces_of(rendered.output)}};
        std::string svg;
        if (options.svg) {
            svg = piano_roll_svg(
                {options.input_name, options.box.text, rendered.rendered_channels, input, rendered.output.view()},
                options.piano_roll);
            files.push_back({*options.svg, {svg}});
        }
        write_whole(files);
        return true;
    } catch (const midi::smf_error& e) {
        diagnostics << "orvel-host: " << options.input_name << ": offset " << e.offset() << ": " << e.what()
                    << std::endl;
    } catch (const std::bad_alloc&) {
        diagnostics << "orvel-host: " << options.input_name << ": not enough memory to render it" << std::endl;
    } catch (const box_error&) {
        throw;                          // the command's, not the render's
    } catch (const std::exception& e) { // a render_error or an output_error
        diagnostics << "orvel-host: " << e.what() << std::endl;
    }
    return false;
}

} // namespace orvel_runner
