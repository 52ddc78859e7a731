// One note event through the note engine: store update, selection and sends to a sink, with
// 1, 10, 100 and 1000 notes held. Each iteration is one event; the events alternate between
// pressing and releasing a note in the middle of the held range, so every event moves the
// candidate and sends a full transition.

#include "MonoVoice.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

struct CountingSink {
    std::int64_t sum = 0;
    void send(std::int32_t value) { benchmark::DoNotOptimize(sum += value); }
};

void BM_NoteEvent(benchmark::State& state) {
    const auto held = static_cast<std::int32_t>(state.range(0));
    const auto legato = static_cast<std::int32_t>(state.range(1));
    zor::MonoVoice voice;
    voice.legato_setting = legato;
    for (std::int32_t i = 0; i < held; ++i)
        zor::noteEvent(voice, {2 * i, 100});

    const zor::MidiNote press{held, 64}; // between two held notes, by number
    const zor::MidiNote release{held, 0};
    CountingSink sink;
    bool pressed = false;
    for (auto _ : state) {
        zor::noteEvent(voice, pressed ? release : press).sendTo(sink, sink);
        pressed = !pressed;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(legato == 0 ? "legato none" : legato == 1 ? "legato overlap" : "legato novelocity");
}

BENCHMARK(BM_NoteEvent)->ArgNames({"held", "legato"})->ArgsProduct({{1, 10, 100, 1000}, {0, 1, 2}});

} // namespace
