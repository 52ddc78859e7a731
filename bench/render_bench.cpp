// The render of whole MIDI files (midi_files.h) through the loaded plug-in:
// (h) render_channels on the file in memory: the input read in place and merged, every note
//     event through the channel's box, the output written track by track;
// (i) the whole command, render_file: the file read from disk, rendered, and the output written
//     to a file whole.
// Each iteration renders the whole file; `per_event` is the time per note event of the input.

#include "midi_files.h"
#include "render/render.h"

#include "orvel_host/host.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum file_kind : std::int64_t { band, drums };

std::vector<std::uint8_t> file_of(const benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(1));
    return state.range(0) == band ? zor::bench::band_file(count) : zor::bench::drum_file(count);
}

void report(benchmark::State& state) {
    const auto note_events = static_cast<double>(state.range(1));
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.counters["per_event"] =
        benchmark::Counter(note_events, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == band ? "band" : "drums");
}

void BM_RenderChannels(benchmark::State& state) {
    orvel_host::reset();
    orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    const std::vector<std::uint8_t> bytes = file_of(state);
    const orvel_runner::box_text box = orvel_runner::read_box_text("zor.solokey");
    for (auto _ : state) {
        const orvel_runner::midi::smf_view input = orvel_runner::midi::smf_view::of(bytes.data(), bytes.size());
        const orvel_runner::rendered_file rendered = orvel_runner::render_channels(input, box, {});
        benchmark::DoNotOptimize(rendered.output.tracks().data());
    }
    report(state);
    orvel_host::reset();
}
BENCHMARK(BM_RenderChannels)
    ->ArgNames({"file", "note_events"})
    ->Args({drums, 400'000})
    ->Args({band, 200'000})
    ->Args({band, 1'000'000})
    ->Unit(benchmark::kMillisecond);

void BM_RenderFile(benchmark::State& state) {
    orvel_host::reset();
    orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    const fs::path folder = fs::temp_directory_path() / ("zor-bench-render-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<std::uint8_t> bytes = file_of(state);
    const fs::path input = folder / "in.mid";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    orvel_runner::render_options options;
    options.input_name = input.string();
    options.output = (folder / "out.mid").string();
    options.box = orvel_runner::read_box_text("zor.solokey");
    for (auto _ : state) {
        std::ifstream in(input, std::ios::binary);
        options.input = &in;
        std::ostringstream diagnostics;
        if (!orvel_runner::render_file(options, diagnostics))
            state.SkipWithError(diagnostics.str().c_str());
    }
    report(state);
    fs::remove_all(folder);
    orvel_host::reset();
}
BENCHMARK(BM_RenderFile)
    ->ArgNames({"file", "note_events"})
    ->Args({drums, 400'000})
    ->Args({band, 1'000'000})
    ->Unit(benchmark::kMillisecond);

} // namespace
