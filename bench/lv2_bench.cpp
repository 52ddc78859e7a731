// zor.solokey as an LV2 plug-in against two baselines of the benchmark's own (lv2_baseline/: a
// pass-through and a plain last-note legato filter), each found by its URI and run through the
// same lilv host (lv2_host.h) over the same events, runs of 256 frames at 48 kHz, an event at
// most every 8 frames:
// (j) a keyboard played on one channel: chords, legato runs and repeated notes;
// (k) `held` keys down and one more key pressed and released in turn, each event a hand-over
//     from note to note (its note-on and the other's note-off);
// (l) controllers, pitch bend, channel pressure and clock, which each plug-in passes through;
// (m) a run without events: what a run costs the plug-in before any event.
// zor.solokey plays by the baseline's rule: last-note priority, the new note starting before the
// old one ends (legato mode 1). `per_event` is the time per input event, `out_per_event` the
// events the plug-in wrote for each.

#include "lv2_baseline/last_note_legato.h"
#include "lv2_baseline/pass_through.h"
#include "lv2_host.h"
#include "plugin_ports.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using zor::bench::control_setting;
using zor::bench::lv2_instance;
using zor::bench::midi_sequence;

constexpr std::uint32_t frames_per_run = 256;
constexpr std::uint32_t frames_per_step = 8;
constexpr std::uint32_t run_capacity = 8 * 1024; // bytes: room for a run's events, 24 bytes each

struct plugin_under_test {
    std::string uri;
    std::vector<control_setting> settings;
};

const plugin_under_test solokey{zor::lv2::plugin_uri, {{zor::legato_text.name, 1.0F}, {zor::priority_text.name, 0.0F}}};
const plugin_under_test pass_through{zor::bench::lv2_baseline::pass_through_uri, {}};
const plugin_under_test last_note_legato{zor::bench::lv2_baseline::last_note_legato_uri, {}};

// MIDI events in time, on channel 1, cut into the input sequences of successive runs.
class score {
public:
    score& press(int note, int velocity) { return send({0x90, byte(note), byte(velocity)}); }
    score& release(int note) { return send({0x80, byte(note), 64}); }
    score& send(std::vector<std::uint8_t> bytes) {
        events_.push_back({frame_, std::move(bytes)});
        return *this;
    }
    score& step(std::uint32_t steps = 1) {
        frame_ += steps * frames_per_step;
        return *this;
    }

    std::int64_t event_count() const { return static_cast<std::int64_t>(events_.size()); }

    // One run for every frames_per_run frames up to the last event's.
    std::vector<midi_sequence> runs() const {
        const std::uint32_t last = events_.empty() ? 0 : events_.back().frame;
        std::vector<midi_sequence> runs(last / frames_per_run + 1, midi_sequence(run_capacity));
        for (const timed_event& e : events_)
            runs[e.frame / frames_per_run].append(e.frame % frames_per_run, e.bytes);
        return runs;
    }

private:
    struct timed_event {
        std::uint32_t frame;
        std::vector<std::uint8_t> bytes;
    };

    static std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }

    std::vector<timed_event> events_;
    std::uint32_t frame_ = 0;
};

// (j): a phrase of four chords, a legato run up and down an octave and a note struck eight
// times, played eight times; every key is up at its end.
score played_keyboard() {
    score s;
    const std::initializer_list<std::initializer_list<int>> chords{
        {48, 52, 55, 60}, {53, 57, 60, 65}, {55, 59, 62, 67}, {48, 52, 55, 60}};
    const std::initializer_list<int> run{60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60};
    for (int phrase = 0; phrase < 8; ++phrase) {
        for (const auto& chord : chords) {
            for (const int note : chord)
                s.press(note, 96);
            s.step(4);
            for (const int note : chord)
                s.release(note);
            s.step();
        }
        int previous = -1;
        for (const int note : run) {
            s.press(note, 90).step();
            if (previous >= 0)
                s.release(previous).step();
            previous = note;
        }
        s.release(previous).step();
        for (int strike = 0; strike < 8; ++strike)
            s.press(67, 80 + strike).step().release(67).step();
    }
    return s;
}

// (k): the keys held, pressed before the measured runs, and the key toggled over them.
constexpr int toggled_key = 120;

score held_keys(std::int64_t held) {
    score s;
    for (int note = 0; note < held; ++note)
        s.press(note, 100);
    return s;
}

score toggling(std::uint32_t runs) {
    score s;
    for (std::uint32_t event = 0; event < runs * frames_per_run / frames_per_step; event += 2)
        s.press(toggled_key, 64).step().release(toggled_key).step();
    return s;
}

// (l): what a keyboard sends besides its notes.
score other_events(std::uint32_t runs) {
    score s;
    for (std::uint32_t event = 0; event < runs * frames_per_run / frames_per_step; ++event) {
        const auto value = static_cast<std::uint8_t>(event % 128);
        switch (event % 5) {
        case 0:
            s.send({0xB0, 1, value}); // modulation wheel
            break;
        case 1:
            s.send({0xE0, value, 64}); // pitch bend
            break;
        case 2:
            s.send({0xD0, value}); // channel pressure
            break;
        case 3:
            s.send({0xB0, 11, value}); // expression
            break;
        default:
            s.send({0xF8}); // clock
            break;
        }
        s.step();
    }
    return s;
}

// Plays `setup` once, then `measured` for each iteration; reports per event and, from one more
// pass after the timing, the events written per event.
void play(benchmark::State& state, const plugin_under_test& plugin, const score& setup, const score& measured) {
    try {
        lv2_instance instance(plugin.uri, plugin.settings);
        std::vector<midi_sequence> setup_runs = setup.runs();
        std::vector<midi_sequence> runs = measured.runs();
        for (midi_sequence& run : setup_runs)
            instance.run(run, frames_per_run);
        for (auto _ : state)
            for (midi_sequence& run : runs)
                instance.run(run, frames_per_run);

        std::size_t written = 0;
        for (midi_sequence& run : runs) {
            instance.run(run, frames_per_run);
            written += instance.output().event_count();
        }
        const auto events = static_cast<double>(measured.event_count());
        state.SetItemsProcessed(state.iterations() * measured.event_count());
        state.counters["per_event"] =
            benchmark::Counter(events, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["out_per_event"] = static_cast<double>(written) / events;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_Lv2Played(benchmark::State& state, const plugin_under_test& plugin) {
    play(state, plugin, score(), played_keyboard());
}
BENCHMARK_CAPTURE(BM_Lv2Played, solokey, solokey);
BENCHMARK_CAPTURE(BM_Lv2Played, pass_through, pass_through);
BENCHMARK_CAPTURE(BM_Lv2Played, last_note_legato, last_note_legato);

void BM_Lv2Held(benchmark::State& state, const plugin_under_test& plugin) {
    play(state, plugin, held_keys(state.range(0)), toggling(16));
}
void held_arguments(benchmark::internal::Benchmark* bench) {
    bench->ArgName("held")->Arg(1)->Arg(10)->Arg(100);
}
BENCHMARK_CAPTURE(BM_Lv2Held, solokey, solokey)->Apply(held_arguments);
BENCHMARK_CAPTURE(BM_Lv2Held, pass_through, pass_through)->Apply(held_arguments);
BENCHMARK_CAPTURE(BM_Lv2Held, last_note_legato, last_note_legato)->Apply(held_arguments);

void BM_Lv2Other(benchmark::State& state, const plugin_under_test& plugin) {
    play(state, plugin, score(), other_events(16));
}
BENCHMARK_CAPTURE(BM_Lv2Other, solokey, solokey);
BENCHMARK_CAPTURE(BM_Lv2Other, pass_through, pass_through);
BENCHMARK_CAPTURE(BM_Lv2Other, last_note_legato, last_note_legato);

void BM_Lv2EmptyRun(benchmark::State& state, const plugin_under_test& plugin) {
    try {
        lv2_instance instance(plugin.uri, plugin.settings);
        midi_sequence empty(run_capacity);
        for (auto _ : state)
            instance.run(empty, frames_per_run);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK_CAPTURE(BM_Lv2EmptyRun, solokey, solokey);
BENCHMARK_CAPTURE(BM_Lv2EmptyRun, pass_through, pass_through);
BENCHMARK_CAPTURE(BM_Lv2EmptyRun, last_note_legato, last_note_legato);

} // namespace
