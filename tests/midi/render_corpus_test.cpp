// The render's exact bytes on a corpus of files that use what the format allows: several tracks,
// running status (across meta events too), system exclusive and meta events, every channel
// message, gaps longer than a delta time, every channel, drum hits without note-offs, time
// code, unknown chunks. Each file goes through the whole command under several boxes, and the
// output file and its piano roll must hash to what they hashed to when the corpus was made, so
// a change to how the render reads, orders or writes can change no byte of what it writes.
//
// The files come from a fixed sequence of numbers, the same on every machine. When the render
// is meant to write something else, a failure prints the new entry of `expected` for each
// render that changed.

#include "smf_bytes.h"

#include "render/render.h"

#include "render_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace smf_bytes;

// The numbers the files are made of: a linear congruential sequence, fixed by its seed.
class numbers {
public:
    explicit numbers(std::uint64_t seed) : state_(seed) {}
    // A number from 0 to n - 1.
    std::uint32_t below(std::uint32_t n) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state_ >> 33) % n;
    }
    bool one_in(std::uint32_t n) { return below(n) == 0; }

private:
    std::uint64_t state_;
};

// A track's events, written as a sequencer writes them: delta times, and running status where
// `running` allows it.
class track_bytes {
public:
    explicit track_bytes(bool running) : running_(running) {}

    void delta(std::uint32_t ticks) {
        bytes quantity{static_cast<std::uint8_t>(ticks & 0x7F)};
        for (ticks >>= 7; ticks > 0; ticks >>= 7)
            quantity.insert(quantity.begin(), static_cast<std::uint8_t>(0x80 | (ticks & 0x7F)));
        data_.insert(data_.end(), quantity.begin(), quantity.end());
    }
    void channel(std::uint8_t status, std::uint8_t first, std::uint8_t second) {
        if (!running_ || status != status_)
            data_.push_back(status);
        status_ = status;
        data_.push_back(first);
        const int type = status & 0xF0;
        if (type != 0xC0 && type != 0xD0)
            data_.push_back(second);
    }
    // A meta or system exclusive event; running status carries on after it, as sequencers write it.
    void other(std::uint8_t status, const bytes& after_status) {
        data_.push_back(status);
        data_.insert(data_.end(), after_status.begin(), after_status.end());
    }
    void meta(std::uint8_t type, const std::string& text) {
        bytes after{type, static_cast<std::uint8_t>(text.size())};
        after.insert(after.end(), text.begin(), text.end());
        other(0xFF, after);
    }
    bytes chunk(std::uint32_t end_delta = 0) {
        delta(end_delta);
        other(0xFF, {0x2F, 0x00});
        return smf_bytes::chunk("MTrk", data_);
    }

private:
    bool running_;
    std::uint8_t status_ = 0;
    bytes data_;
};

// What a random track plays.
struct part {
    std::vector<std::uint8_t> channels;
    int events;
    int longest_delta; // ticks between events, from 0 (a chord) on
    bool other_events; // controllers, pitch bend, pressure, programs, the pedal, text, sysex
    bool note_offs;    // else a drum part: note-ons only, some hits of no length
    bool running = true;
};

bytes random_track(numbers& n, const part& p) {
    track_bytes t(p.running);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> held; // channel, note
    for (int i = 0; i < p.events; ++i) {
        t.delta(n.one_in(3) ? 0 : n.below(static_cast<std::uint32_t>(p.longest_delta) + 1));
        const std::uint8_t channel = p.channels[n.below(static_cast<std::uint32_t>(p.channels.size()))];
        const auto data = [&](std::uint32_t below) { return static_cast<std::uint8_t>(n.below(below)); };
        if (p.other_events && n.one_in(6)) {
            // Drawn first, in this order: the order a call's arguments are worked out in is the
            // compiler's.
            const std::uint8_t first = data(128);
            const std::uint8_t second = data(128);
            switch (n.below(10)) {
            case 0:
                t.channel(0xB0 | channel, 7, first);
                break;
            case 1:
                t.channel(0xB0 | channel, 64, n.one_in(2) ? 127 : 0);
                break;
            case 2:
                t.channel(0xE0 | channel, first, second);
                break;
            case 3:
                t.channel(0xC0 | channel, first, 0);
                break;
            case 4:
                t.channel(0xD0 | channel, first, 0);
                break;
            case 5:
                t.channel(0xA0 | channel, first, second);
                break;
            case 6:
                t.channel(0xB0 | channel, n.one_in(2) ? 123 : 120, 0);
                break;
            case 7:
                t.meta(0x01, "text " + std::to_string(i));
                break;
            case 8:
                t.other(0xF0, {0x04, 0x7E, 0x7F, first, 0xF7});
                break;
            default:
                t.other(0xF7, {0x02, 0xF3, first});
                break;
            }
            continue;
        }
        if (!p.note_offs) {
            const std::uint8_t note = 35 + data(47);
            t.channel(0x90 | channel, note, 1 + data(127));
            if (n.one_in(5)) { // a hit of no length
                t.delta(0);
                t.channel(0x80 | channel, note, 0);
            }
            continue;
        }
        if (!held.empty() && (held.size() > 5 || n.one_in(2))) {
            const std::size_t which = n.below(static_cast<std::uint32_t>(held.size()));
            const auto [c, note] = held[which];
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            if (n.one_in(2))
                t.channel(0x90 | c, note, 0);
            else
                t.channel(0x80 | c, note, data(128));
        } else {
            const std::uint8_t note = 36 + data(60);
            held.emplace_back(channel, note);
            t.channel(0x90 | channel, note, 1 + data(127));
        }
    }
    return t.chunk(n.below(200)); // some notes still held: they end with the track
}

bytes tempo_map() {
    track_bytes t(false);
    t.delta(0);
    t.meta(0x03, "tempo map");
    t.delta(0);
    t.other(0xFF, {0x58, 0x04, 0x03, 0x02, 0x18, 0x08}); // 3/4
    t.delta(0);
    t.other(0xFF, {0x51, 0x03, 0x07, 0xA1, 0x20});
    t.delta(1000);
    t.other(0xFF, {0x58, 0x04, 0x07, 0x03, 0x18, 0x08}); // 7/8, inside a bar
    t.delta(500);
    t.other(0xFF, {0x59, 0x02, 0xFD, 0x01});
    return t.chunk(2000);
}

struct corpus_file {
    const char* name;
    bytes contents;
};

std::vector<corpus_file> corpus() {
    numbers n(2025);
    std::vector<corpus_file> files;
    files.push_back({"sequencer", join({header(1, 4, 480), tempo_map(), random_track(n, {{0, 1}, 300, 120, true, true}),
                                        random_track(n, {{2, 9}, 200, 240, true, true}),
                                        random_track(n, {{0, 3}, 200, 60, true, true})})});
    files.push_back(
        {"every channel",
         join({header(0, 1),
               random_track(n, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 800, 30, true, true})})});
    {
        // Channel 1 starts in the first track and goes on in the third, after gaps longer than
        // a delta time: its notes move to the first track, where the gaps are bridged.
        track_bytes far(true);
        for (int i = 0; i < 3; ++i) {
            far.delta(0x0FFFFFFF);
            far.channel(0x90, static_cast<std::uint8_t>(60 + i), 100);
            far.delta(0x0FFFFFFF);
            far.channel(0x90, static_cast<std::uint8_t>(60 + i), 0);
        }
        files.push_back({"long gaps", join({header(1, 3), random_track(n, {{0}, 40, 20, false, true}),
                                            random_track(n, {{1, 2}, 60, 20, true, true}), far.chunk(0x0FFFFFFF)})});
    }
    files.push_back({"drums", join({header(0, 1), random_track(n, {{9}, 1500, 12, false, false})})});
    files.push_back({"drums and pedal", join({header(1, 2), random_track(n, {{9, 10}, 400, 12, true, false}),
                                              random_track(n, {{0}, 400, 24, true, true})})});
    files.push_back({"panic and pedal", join({header(0, 1), random_track(n, {{0, 1}, 1200, 8, true, true})})});
    files.push_back({"time code", join({header(0, 1, 0xE728), random_track(n, {{4}, 300, 100, true, true})})});
    files.push_back({"full status", join({header(1, 2, 96), random_track(n, {{5, 6}, 300, 50, true, true, false}),
                                          random_track(n, {{5}, 100, 50, true, true, false})})});
    {
        // A longer header, unknown chunks, a track of nothing but its end.
        bytes long_header = chunk("MThd", {0x00, 0x01, 0x00, 0x03, 0x00, 0x60, 0xAB, 0xCD});
        files.push_back({"odd chunks", join({long_header, chunk("XFIH", {1, 2, 3}), track({}, 0),
                                             random_track(n, {{7}, 200, 40, true, true}), chunk("MTrX", {9}),
                                             random_track(n, {{7, 8}, 200, 40, true, true})})});
    }
    files.push_back({"no notes", join({header(1, 2), tempo_map(), random_track(n, {{0}, 0, 1, false, true})})});
    {
        // Chords struck and released at one tick across tracks: the order of equal ticks.
        std::vector<bytes> tracks;
        for (std::uint8_t t = 0; t < 4; ++t) {
            track_bytes chord(t % 2 == 0);
            for (int i = 0; i < 20; ++i) {
                chord.delta(i == 0 ? 0 : 48);
                chord.channel(0x90, static_cast<std::uint8_t>(48 + 4 * t + i % 3), static_cast<std::uint8_t>(60 + t));
                chord.delta(48);
                chord.channel(t % 2 == 0 ? 0x80 : 0x90, static_cast<std::uint8_t>(48 + 4 * t + i % 3), 0);
            }
            tracks.push_back(chord.chunk());
        }
        files.push_back({"chords across tracks", join({header(1, 4), tracks[0], tracks[1], tracks[2], tracks[3]})});
    }
    return files;
}

struct render_case {
    const char* box;
    std::vector<int> channels;
    orvel_runner::pedal_mode pedal;
};

const render_case renders[] = {
    {"zor.solokey", {}, orvel_runner::pedal_mode::sustain},
    {"zor.solokey @priority 1 @legatomode 1", {}, orvel_runner::pedal_mode::sustain},
    {"zor.solokey @priority 2 @legatomode 2", {}, orvel_runner::pedal_mode::pass},
    {"zor.solokey @priority 2 | zor.velocurve @curve 0.5", {0, 9}, orvel_runner::pedal_mode::sustain},
};

// What each render wrote, file by file: 64-bit FNV-1a hashes of the MIDI file and the piano
// roll, keyed by the corpus file's name and the render's number in `renders`.
const std::map<std::string, std::string> expected{
    {"sequencer #0", "fab48569fb28a0f8 f31b16557b0fc361"},
    {"sequencer #1", "e0ee28e3eb7c08dc 255f65a3ffd50733"},
    {"sequencer #2", "39b1f4461a124951 035e2492aebe3be8"},
    {"sequencer #3", "f389b73fbf472c12 fbb712703bed0afd"},
    {"every channel #0", "b23d060417d1f95d a4dff74807ba8351"},
    {"every channel #1", "170412475d388369 bea2f047b9bcdfa1"},
    {"every channel #2", "b86995a62280988a 2e8a9685d89a41ec"},
    {"every channel #3", "507a1388b4e682c1 8d74517237f18378"},
    {"long gaps #0", "ddddfcfa7cf43008 d96058230a91b480"},
    {"long gaps #1", "a34e28ef03611567 99e0939324cb382b"},
    {"long gaps #2", "c145e5907edf4827 8e0e8dab813530ee"},
    {"long gaps #3", "60e94637e76fb0ec 38a943ccefa7a8d3"},
    {"drums #0", "0ee5770abfcf3020 3573263a8930306b"},
    {"drums #1", "2b48a868cfc9d9b2 2abe484b178bcc03"},
    {"drums #2", "3abf176561bae3e6 ab4a5bda17107413"},
    {"drums #3", "35467f66d362d928 9fc922f3286e04e0"},
    {"drums and pedal #0", "cee168d9f55b0399 211ddb07cbaeb1b3"},
    {"drums and pedal #1", "2b519df1c3a31147 31afe8a94ca4592f"},
    {"drums and pedal #2", "5c227b57ad1850f6 643b659cbb57add8"},
    {"drums and pedal #3", "0e07720e3c7b435c 692170cef24f2844"},
    {"panic and pedal #0", "4b21478289adfb04 8edeefdfe9832231"},
    {"panic and pedal #1", "57726f3fa8ddd66c bbab02dad18ebeaa"},
    {"panic and pedal #2", "486029be06b17bcf 5b82e5d0fb791c21"},
    {"panic and pedal #3", "28318730efccabf6 e13db3ebe3042adc"},
    {"time code #0", "116d4f86799a9e7e 426dcb33108bf4d9"},
    {"time code #1", "3fd8df0c48a71887 f5c0e85ae836ced0"},
    {"time code #2", "eea24fb9b4c9c893 3b6efc6f190ff5f0"},
    {"time code #3", "7e83c524190696eb d3403f56b0770a6c"},
    {"full status #0", "d02cc213ad3096f0 cb78d8ebda31e139"},
    {"full status #1", "cd0f3f1aa6dd9309 67c46c5c868d86b3"},
    {"full status #2", "c45a371ee76a65c0 3359d272e4da642f"},
    {"full status #3", "104473896902af84 ea8f2ef15b9f6d27"},
    {"odd chunks #0", "61aee12ba5ecf4b1 ed44c2688ee12799"},
    {"odd chunks #1", "d650f3055a31514b d11e97c03b9aed70"},
    {"odd chunks #2", "8d89210344ed4270 dbb51863f7a1073d"},
    {"odd chunks #3", "8a1f6f31f0b0928b 0d34675c9c9a636e"},
    {"no notes #0", "23c01391cf814ecd 7ddf502e5c845745"},
    {"no notes #1", "23c01391cf814ecd df21388f8f8bcd95"},
    {"no notes #2", "23c01391cf814ecd ad663609b60ca37d"},
    {"no notes #3", "23c01391cf814ecd 62e14e408dea438f"},
    {"chords across tracks #0", "b4a65ec12f12757e 48f29c97a4e90153"},
    {"chords across tracks #1", "e8c5bafefe3a0c36 ea408c6b0b23e63c"},
    {"chords across tracks #2", "2fa71c38374fc0a6 b941ed0eeac3d055"},
    {"chords across tracks #3", "042c342d13f9f70a 04902918c1e6d333"},
};

std::string fnv1a(const std::string& contents) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : contents)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string contents_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class RenderCorpus : public RenderSession {};

TEST_F(RenderCorpus, WritesTheBytesItWroteWhenTheCorpusWasMade) {
    for (const corpus_file& file : corpus())
        for (std::size_t r = 0; r < std::size(renders); ++r) {
            const std::string key = std::string(file.name) + " #" + std::to_string(r);
            SCOPED_TRACE(key);
            std::istringstream in(std::string(file.contents.begin(), file.contents.end()));
            orvel_runner::render_options options;
            options.input_name = std::string(file.name) + ".mid";
            options.input = &in;
            options.output = (folder / "out.mid").string();
            options.box = orvel_runner::read_box_text(renders[r].box);
            options.channels = renders[r].channels;
            options.pedal = renders[r].pedal;
            options.svg = (folder / "out.svg").string();
            std::ostringstream diagnostics;
            ASSERT_TRUE(orvel_runner::render_file(options, diagnostics)) << diagnostics.str();
            const std::string hashes =
                fnv1a(contents_of(folder / "out.mid")) + ' ' + fnv1a(contents_of(folder / "out.svg"));
            const auto found = expected.find(key);
            EXPECT_TRUE(found != expected.end() && found->second == hashes)
                << "now: {\"" << key << "\", \"" << hashes << "\"},";
        }
}

} // namespace
