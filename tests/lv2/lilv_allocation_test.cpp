// The plug-in's run allocates nothing, whatever it plays: floods of chords on every channel,
// an output buffer too small for them, control changes, the channel played switched, a
// reactivation's note-offs, and bad input. Everything the host needs is made before the runs are
// counted, so every allocation counted is the plug-in's.

#include "allocation_counter.h"
#include "lilv_host.h"
#include "midi_messages.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zor::testing {
namespace {

// One run: its input, the output's room, and the controls set before it.
struct counted_run {
    std::vector<atom_event> input;
    std::uint32_t room;
    std::vector<std::pair<std::string, float>> controls;
    bool reactivate; // deactivated and activated before it
};

TEST(LilvAllocation, RunAllocatesNothing) {
    lilv_host host(LV2_TEST_PATH, "urn:quillonworks:zor.solokey");
    {
        // A second instance, for the counter's own check: it must see what the plug-in allocates
        // when it is made. The URIs the plug-in maps are mapped before, so the map allocates nothing.
        urid_map map;
        map.map(LV2_ATOM__Sequence);
        map.map(LV2_MIDI__MidiEvent);
        const LV2_Feature map_feature{LV2_URID__map, map.feature_data()};
        const LV2_Feature* const features[] = {&map_feature, nullptr};
        const std::size_t before = allocations();
        LilvInstance* second = lilv_plugin_instantiate(host.plugin(), lilv_host::sample_rate, features);
        const std::size_t made = allocations() - before;
        ASSERT_NE(second, nullptr);
        lilv_instance_free(second);
        ASSERT_GT(made, 0u) << "the counter does not see the plug-in's allocations";
    }
    host.activate();
    const LV2_URID midi = host.midi_event_type();

    std::vector<atom_event> flood;
    for (int frame = 0; frame < 32; ++frame)
        for (int channel = 1; channel <= 16; ++channel) {
            const midi_at press = on(frame, channel, 30 + frame * 2, 100);
            const midi_at release = off(frame, channel, 30 + (frame - 1) * 2);
            flood.push_back({frame, midi, press.bytes});
            if (frame % 3 == 0)
                flood.push_back({frame, midi, release.bytes});
        }
    std::vector<atom_event> bad{{5, midi, {}},           {2, midi, {0x90, 0xFF, 0xFF}},
                                {-1, midi, {0x90}},      {99, host.uri(LV2_ATOM__Int), {1, 2, 3, 4}},
                                {3, midi, {0xF0, 0xF7}}, {4, midi, {0xB0, 123, 0}}};
    constexpr std::uint32_t roomy = lilv_host::buffer_capacity;
    const std::vector<counted_run> runs{
        {flood, roomy, {}, false},
        {flood, 64, {}, false},
        {{}, 64, {}, false},
        {flood, roomy, {{"priority", 1}, {"legatomode", 1}}, false},
        {flood, roomy, {{"channel", 5}}, false},
        {flood, roomy, {{"channel", 0}, {"priority", 2}, {"legatomode", 2}}, false},
        {{}, 64, {}, true},
        {flood, 128, {}, false},
        {bad, roomy, {}, false},
        {{}, roomy, {}, false},
    };
    std::size_t counted = 0;
    for (const counted_run& run : runs) {
        for (const auto& [symbol, value] : run.controls)
            host.set_control(symbol, value);
        if (run.reactivate) {
            host.deactivate();
            host.activate();
        }
        host.write_input(run.input);
        const std::size_t before = allocations();
        host.run(32, run.room);
        counted += allocations() - before;
    }
    EXPECT_EQ(counted, 0u);
    host.deactivate();
}

} // namespace
} // namespace zor::testing
