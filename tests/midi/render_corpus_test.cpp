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

#include "render.h"

#include "host_session.h"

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
            switch (n.below(10)) {
            case 0:
                t.channel(0xB0 | channel, 7, data(128));
                break;
            case 1:
                t.channel(0xB0 | channel, 64, n.one_in(2) ? 127 : 0);
                break;
            case 2:
                t.channel(0xE0 | channel, data(128), data(128));
                break;
            case 3:
                t.channel(0xC0 | channel, data(128), 0);
                break;
            case 4:
                t.channel(0xD0 | channel, data(128), 0);
                break;
            case 5:
                t.channel(0xA0 | channel, data(128), data(128));
                break;
            case 6:
                t.channel(0xB0 | channel, n.one_in(2) ? 123 : 120, 0);
                break;
            case 7:
                t.meta(0x01, "text " + std::to_string(i));
                break;
            case 8:
                t.other(0xF0, {0x04, 0x7E, 0x7F, data(128), 0xF7});
                break;
            default:
                t.other(0xF7, {0x02, 0xF3, data(128)});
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
    {"sequencer #0", "ec5a9e816fa48b6c e62c73b4dd7e938d"},
    {"sequencer #1", "e882f6fe93905439 d240a06b4a7e5ebb"},
    {"sequencer #2", "aeff87c9934c7ee6 7675f1cd257215bb"},
    {"sequencer #3", "59ff6f5012249ed2 132d2ee15a858152"},
    {"every channel #0", "17693c815a9293d7 7c3b096127a6321c"},
    {"every channel #1", "ab42b9cf0c246cb0 7b91786fe141bdb0"},
    {"every channel #2", "25d3a6615244cd12 99ea303e27889e5a"},
    {"every channel #3", "8ae33149f2b01097 ea9ef78c7a4450f3"},
    {"long gaps #0", "555220953faa5c5b 635da211bcf84f8f"},
    {"long gaps #1", "5c4d139a0585b602 1845ba84d2622009"},
    {"long gaps #2", "d646a49ba0377435 311463a97e9dfd52"},
    {"long gaps #3", "7a811a365f4a4d91 be231917b8f98543"},
    {"drums #0", "50f845533455b2b6 fd9c256a1c4c8687"},
    {"drums #1", "129d47bb98ff756b baf5c97b68718bc5"},
    {"drums #2", "51412dee2a47e8f6 b1669347fc1a6e7c"},
    {"drums #3", "84a413e43e47a115 95126cee8da8a202"},
    {"drums and pedal #0", "e8d154c4cd70af3f 2a1ee6fa202d9dbd"},
    {"drums and pedal #1", "8a6e7696fbd9b2c7 dec60f94e7cf6001"},
    {"drums and pedal #2", "63936840414fa9f6 65d534d44ebde3b8"},
    {"drums and pedal #3", "ee189e38c5978181 a1233a9d438ed26b"},
    {"panic and pedal #0", "0c724b933c0cb681 14edfe81f847fc02"},
    {"panic and pedal #1", "c22bf53ac9b5e5ad 8731b23c16a68b00"},
    {"panic and pedal #2", "a3ce517735fed95b a381c976a05d9a11"},
    {"panic and pedal #3", "caf2cdf79e6a5f3a 9b5af1a16bab6fdd"},
    {"time code #0", "e7d12147aba65d4b 344602ad31846eb1"},
    {"time code #1", "6e28335f7c3603d5 bc09310dcbe155bb"},
    {"time code #2", "72cffdc02ebaf3ed d9864192c45e10db"},
    {"time code #3", "89dffb45bd11b6f6 b16358f9f3053afb"},
    {"full status #0", "67fe50e9c0c86bd3 65a04e224eaab273"},
    {"full status #1", "779f10e517334e73 868fffe15f7b913b"},
    {"full status #2", "1ee52c86a5ed4616 8e14cc9d36e0dd14"},
    {"full status #3", "582dfcbfbdb2aa83 1c9f740bf1a5b874"},
    {"odd chunks #0", "6ada1cd241f61807 16e1e6001d12b9fa"},
    {"odd chunks #1", "bd8b3e853ba4baa5 ca9cc94ccf299a3f"},
    {"odd chunks #2", "ac61f5b0b0c94432 056db90c3948539a"},
    {"odd chunks #3", "3cb0eb30b4837c4c 42cdb9018f1f2a1f"},
    {"no notes #0", "37ac341f2c93b7fd 3283e36f19abeee5"},
    {"no notes #1", "37ac341f2c93b7fd b969b6af068733c5"},
    {"no notes #2", "37ac341f2c93b7fd a74e6222b9203fe5"},
    {"no notes #3", "37ac341f2c93b7fd 52845b90b6dd5eb1"},
    {"chords across tracks #0", "b4a65ec12f12757e 009c32d7be91415f"},
    {"chords across tracks #1", "e8c5bafefe3a0c36 1021c6ed83164626"},
    {"chords across tracks #2", "2fa71c38374fc0a6 06a9c5255fd69d73"},
    {"chords across tracks #3", "042c342d13f9f70a e418bd82f40e5d59"},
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

class RenderCorpus : public orvel_host::testing::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
        folder = fs::temp_directory_path() / ("zor-corpus-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        HostSession::TearDown();
    }

    fs::path folder;
};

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
