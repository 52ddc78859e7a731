// (a) One note event through the voice: the lock, the store update, the selection, the unlock
// and the transition sent to a sink; (a') the same without the lock; (a'') the same events
// through a fixed-capacity note stack, the baseline; (e) the floor: an uncontended lock and
// unlock of the voice's kind of mutex. Each with 1, 10, 100, 1,000 and 100,000 notes held.

#include "bench_events.h"

#include "MonoVoice.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct CountingSink {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    void send(std::int32_t value) {
        ++count;
        benchmark::DoNotOptimize(sum += value);
    }
};

// The baseline: a monophonic voice as synthesizer firmware writes it. The held notes lie in an
// array of fixed capacity in arrival order; a note-on goes on top, a note-off closes the gap of
// the oldest entry of its number, found from the bottom; the top sounds (last-note priority)
// and a change of the top sends the note-off of the old note and the note-on of the new one.
class NoteStackVoice {
public:
    explicit NoteStackVoice(std::size_t capacity) : notes_(capacity) {}

    template <class Sink>
    void noteEvent(const zor::MidiNote& event, Sink& sink) {
        if (event.velocity > 0)
            press(event);
        else
            release(event.note);
        if (count_ == 0) {
            if (sounding_)
                sink.send(0), sink.send(played_.note);
            sounding_ = false;
            return;
        }
        const zor::MidiNote top = notes_[count_ - 1];
        if (sounding_ && top == played_)
            return;
        if (sounding_)
            sink.send(0), sink.send(played_.note);
        sink.send(top.velocity), sink.send(top.note);
        played_ = top;
        sounding_ = true;
    }

private:
    void press(const zor::MidiNote& note) {
        if (count_ < notes_.size()) // a full stack drops the note
            notes_[count_++] = note;
    }

    void release(std::int32_t note) {
        for (std::size_t i = 0; i < count_; ++i) {
            if (notes_[i].note == note) {
                for (; i + 1 < count_; ++i)
                    notes_[i] = notes_[i + 1];
                --count_;
                return;
            }
        }
    }

    std::vector<zor::MidiNote> notes_; // sized once
    std::size_t count_ = 0;
    bool sounding_ = false;
    zor::MidiNote played_{-1, -1};
};

std::int32_t heldCount(const benchmark::State& state) {
    return static_cast<std::int32_t>(state.range(0));
}

void heldArguments(benchmark::internal::Benchmark* bench) {
    bench->ArgName("held");
    for (const std::int64_t held : {1, 10, 100, 1000, 100000})
        bench->Arg(held);
}

// The voice lives on the heap, as a plug-in's voice lives in its box.
std::unique_ptr<zor::MonoVoice> voiceHolding(std::int32_t held) {
    auto voice = std::make_unique<zor::MonoVoice>();
    for (std::int32_t i = 0; i < held; ++i)
        voice->noteEvent(zor::bench::heldNote(i));
    return voice;
}

void BM_EngineNoteEvent(benchmark::State& state) {
    const std::int32_t held = heldCount(state);
    const auto voice = voiceHolding(held);
    CountingSink sink;
    std::int64_t event = 0;
    for (auto _ : state)
        voice->noteEvent(zor::bench::togglingEvent(held, event++)).sendTo(sink, sink);
    zor::bench::reportEvents(state, sink.count);
}
BENCHMARK(BM_EngineNoteEvent)->Apply(heldArguments);

// What the note event does under the lock, called with nothing to lock: the voice alone.
void BM_EngineNoteEventUnlocked(benchmark::State& state) {
    const std::int32_t held = heldCount(state);
    const auto voice = voiceHolding(held);
    CountingSink sink;
    std::int64_t event = 0;
    for (auto _ : state) {
        voice->note_store.updateNote(zor::bench::togglingEvent(held, event++));
        voice->playNote().sendTo(sink, sink);
    }
    zor::bench::reportEvents(state, sink.count);
}
BENCHMARK(BM_EngineNoteEventUnlocked)->Apply(heldArguments);

void BM_NoteStackNoteEvent(benchmark::State& state) {
    const std::int32_t held = heldCount(state);
    const auto voice = std::make_unique<NoteStackVoice>(static_cast<std::size_t>(held) + 1);
    CountingSink sink;
    for (std::int32_t i = 0; i < held; ++i)
        voice->noteEvent(zor::bench::heldNote(i), sink);

    sink.count = 0;
    std::int64_t event = 0;
    for (auto _ : state)
        voice->noteEvent(zor::bench::togglingEvent(held, event++), sink);
    zor::bench::reportEvents(state, sink.count);
}
BENCHMARK(BM_NoteStackNoteEvent)->Apply(heldArguments);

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
