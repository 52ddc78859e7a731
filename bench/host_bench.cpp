// The host paths into the loaded plug-in, with the same events as the engine benchmark:
// (b) note events as integers from an upstream box's outlets, through the host's delivery, the
//     "int" dispatcher, the number handler, the store under its mutex, the selection, the
//     outlets and the host's outlet observer;
// (c) the same events as `list` messages sent to the box through the host;
// (d) an attribute set through the host;
// (f) loading the plug-in with its registration, with and without writing the reference page;
// (g) a patch of many boxes made, sent to and freed, and one box sent to among many.

#include "bench_events.h"
#include "upstream_box.h"

#include "orvel_host/host.h"
#include "render/standard_output.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qnw::orvel;

struct Patch {
    t_object* solokey;
    t_object* upstream;
    std::int64_t observed = 0; // values the solokey sent, while the observer listens

    explicit Patch(std::int32_t held, bool observed_outlets = true) {
        orvel_host::reset();
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
        solokey = orvel_host::new_box("zor.solokey");
        upstream = zor::testing::upstream_box::make();
        orvel_host::connect(upstream, 0, solokey, 1); // velocity
        orvel_host::connect(upstream, 1, solokey, 0); // note
        if (observed_outlets)
            orvel_host::observe_outlets([this](const orvel_host::sent_value& v) { observed += v.box == solokey; });
        for (std::int32_t i = 0; i < held; ++i)
            play(zor::bench::heldNote(i));
        observed = 0;
    }

    // Without the observer nothing is counted, so nothing is reported but the events.
    void report(benchmark::State& state) const {
        if (observed > 0)
            zor::bench::reportEvents(state, observed);
        else
            state.SetItemsProcessed(state.iterations());
    }

    ~Patch() { orvel_host::reset(); }

    void play(const zor::MidiNote& event) const { zor::testing::upstream_box::play(event.note, event.velocity); }
};

void BM_HostIntegerNoteEvent(benchmark::State& state) {
    const auto held = static_cast<std::int32_t>(state.range(0));
    const bool observed = state.range(1) != 0;
    Patch patch{held, observed};
    std::int64_t event = 0;
    for (auto _ : state)
        patch.play(zor::bench::togglingEvent(held, event++));
    patch.report(state);
}
// The second argument turns the host's outlet observer off, to show what it costs.
BENCHMARK(BM_HostIntegerNoteEvent)
    ->ArgNames({"held", "observer"})
    ->ArgsProduct({{1, 10, 100, 1000}, {1}})
    ->Args({10, 0});

void BM_HostListNoteEvent(benchmark::State& state) {
    const auto held = static_cast<std::int32_t>(state.range(0));
    Patch patch{held};
    std::int64_t event = 0;
    std::vector<t_atom> list(2);
    for (auto _ : state) {
        const zor::MidiNote note = zor::bench::togglingEvent(held, event++);
        atom_setlong(&list[0], note.note);
        atom_setlong(&list[1], note.velocity);
        orvel_host::send(patch.solokey, 0, "list", list);
    }
    patch.report(state);
}
BENCHMARK(BM_HostListNoteEvent)->ArgName("held")->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_HostAttributeSet(benchmark::State& state) {
    const auto held = static_cast<std::int32_t>(state.range(0));
    Patch patch{held};
    std::vector<t_atom> value(1);
    std::int64_t set = 0;
    for (auto _ : state) {
        atom_setlong(&value[0], set++ % 3);
        orvel_host::send(patch.solokey, 0, "priority", value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostAttributeSet)->ArgName("held")->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// Loading registers once per library; each iteration loads a fresh copy of the plug-in file
// from a package of its own, so the library is opened and ext_main runs its registration (the
// host keeps the class it registered first under the name). Copies are made outside the timing.
void BM_LoadPlugin(benchmark::State& state) {
    const bool page_up_to_date = state.range(0) != 0;
    const fs::path source = fs::path{ZOR_EXTERNALS_DIR} / ("zor.solokey" + orvel_host::plugin_extension());
    // A fresh folder per run: a library already opened from a path is not opened again.
    static int run = 0;
    const fs::path root =
        fs::temp_directory_path() / ("zor-bench-load-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
    fs::remove_all(root);
    int copy = 0;
    // The notice of each page written would land among the benchmark's lines.
    const orvel_runner::standard_output_redirect notices{orvel_runner::standard_output_redirect::destination::nowhere};
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path package = root / std::to_string(copy++);
        fs::create_directories(package / "externals");
        const fs::path plugin = package / "externals" / source.filename();
        fs::copy_file(source, plugin);
        if (page_up_to_date) {
            fs::create_directories(package / "docs");
            const fs::path page = package / "docs" / "zor.solokey.orvelref.xml";
            fs::copy_file(fs::path{ZOR_EXTERNALS_DIR}.parent_path() / "docs" / page.filename(), page);
            fs::last_write_time(page, fs::last_write_time(plugin) + std::chrono::hours(1));
        }
        orvel_host::reset();
        orvel_host::add_search_folder((package / "externals").string());
        state.ResumeTiming();
        // Opened by hand: the host opens a plug-in once per class name. Copies stay open.
        void* library = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto ext_main = reinterpret_cast<void (*)(void*)>(::dlsym(library, "ext_main"));
        ext_main(library);
    }
    fs::remove_all(root);
    state.SetLabel(page_up_to_date ? "page up to date" : "page written");
}
BENCHMARK(BM_LoadPlugin)->ArgName("page_up_to_date")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMicrosecond);

// A patch of `count` boxes in pairs, each box's outlets into its partner's inlets, as a patch of
// many voices would be: all made, a note sent to the first of each pair (which plays into the
// second), then freed, the second of each pair first (from the middle of the patch, with its
// incoming connections), then the rest.
void BM_HostManyBoxes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<t_object*> boxes(count);
    const std::vector<t_atom> note = {orvel_host::make_int(60), orvel_host::make_int(100)};
    for (auto _ : state) {
        for (t_object*& box : boxes)
            box = orvel_host::new_box("zor.solokey");
        for (std::size_t i = 1; i < count; i += 2) {
            orvel_host::connect(boxes[i - 1], 0, boxes[i], 0);
            orvel_host::connect(boxes[i - 1], 1, boxes[i], 1);
        }
        for (std::size_t i = 0; i < count; i += 2)
            orvel_host::send(boxes[i], 0, "list", note);
        for (std::size_t i = 1; i < count; i += 2)
            orvel_host::free_box(boxes[i]);
        for (std::size_t i = 0; i < count; i += 2)
            orvel_host::free_box(boxes[i]);
    }
    state.counters["per_box"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostManyBoxes)->ArgName("boxes")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One note event sent as a list to the newest box while `others` older boxes live in the patch.
void BM_HostSendAmongBoxes(benchmark::State& state) {
    const auto others = static_cast<std::size_t>(state.range(0));
    orvel_host::reset();
    orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    for (std::size_t i = 0; i < others; ++i)
        orvel_host::new_box("zor.solokey");
    t_object* const solokey = orvel_host::new_box("zor.solokey");
    std::vector<t_atom> list = {orvel_host::make_int(zor::bench::heldNote(0).note),
                                orvel_host::make_int(zor::bench::heldNote(0).velocity)};
    orvel_host::send(solokey, 0, "list", list); // one held note, as in (c)
    std::int64_t observed = 0;
    orvel_host::observe_outlets([&](const orvel_host::sent_value& v) { observed += v.box == solokey; });
    std::int64_t event = 0;
    for (auto _ : state) {
        const zor::MidiNote note = zor::bench::togglingEvent(1, event++);
        atom_setlong(&list[0], note.note);
        atom_setlong(&list[1], note.velocity);
        orvel_host::send(solokey, 0, "list", list);
    }
    zor::bench::reportEvents(state, observed);
    orvel_host::reset();
}
BENCHMARK(BM_HostSendAmongBoxes)->ArgName("others")->Arg(0)->Arg(1000)->Arg(20000)->Arg(100000);

} // namespace

int main(int argc, char** argv) {
    orvel_host::start();
    orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
    orvel_host::load_plugin("zor.solokey"); // writes the page the up-to-date load copies
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orvel_host::reset();
    orvel_host::stop();
    return 0;
}
