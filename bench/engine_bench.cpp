// (a) One note event through the note engine alone: store update, selection and sends to a
// sink, with 1, 10, 100 and 1000 notes held. (e) The floor: an uncontended lock and unlock of
// the object's kind of mutex.

#include "bench_events.h"

#include "MonoVoice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>

namespace {

struct CountingSink {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    void send(std::int32_t value) {
        ++count;
        benchmark::DoNotOptimize(sum += value);
    }
};

void BM_EngineNoteEvent(benchmark::State& state) {
    const auto held = static_cast<std::int32_t>(state.range(0));
    zor::MonoVoice voice;
    for (std::int32_t i = 0; i < held; ++i)
        zor::noteEvent(voice, zor::bench::heldNote(i));

    CountingSink sink;
    std::int64_t event = 0;
    for (auto _ : state)
        zor::noteEvent(voice, zor::bench::togglingEvent(held, event++)).sendTo(sink, sink);
    zor::bench::reportEvents(state, sink.count);
}
BENCHMARK(BM_EngineNoteEvent)->ArgName("held")->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_MutexFloor(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_MutexFloor);

} // namespace
