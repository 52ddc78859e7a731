#pragma once

// A host for one LV2 plug-in, built on lilv as a DAW's would be: the plug-in is found by its URI
// among the bundles of an LV2 path, instantiated with a URID map of the host's own, its ports
// connected by the symbols its description gives them, and run on buffers the host owns.
//
// The buffers are made with the instance, so a run allocates nothing on the host's side: the
// input sequence is written (write_input) before run() and the output read (output) after it.
// What a run writes is checked as a host relies on it: a sequence of MIDI events within the
// room given, in time order, within the run.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zor::testing {

// A MIDI message at a frame: of a run (what the plug-in wrote), or of the whole play.
struct midi_at {
    std::int64_t frame;
    std::vector<std::uint8_t> bytes;
};

// One line a message, "  FRAME: BYTES" in hex: what the tests compare, so a failure shows both lists.
std::string to_string(const std::vector<midi_at>& events);

// The host's URIDs: 1, 2, ... in the order URIs are first mapped.
class urid_map {
public:
    urid_map() = default;
    urid_map(const urid_map&) = delete; // the feature points at it
    urid_map& operator=(const urid_map&) = delete;

    LV2_URID map(const char* uri);
    LV2_URID_Map* feature_data() noexcept { return &map_; }

private:
    static LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri);

    std::vector<std::string> uris_;
    LV2_URID_Map map_{this, map_uri};
};

// An event of the input sequence: any atom type, at any frame, as a host may (mis)write it.
struct atom_event {
    std::int64_t frame;
    LV2_URID type;
    std::vector<std::uint8_t> body;
};

// What the plug-in wrote when it broke a rule of the output sequence.
class bad_output : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class lilv_host {
public:
    static constexpr std::uint32_t buffer_capacity = 64 * 1024; // bytes of a sequence's body
    static constexpr double sample_rate = 48000;

    // Loads the bundles of `lv2_path` (folders separated by ':'), finds `plugin_uri` there and
    // instantiates it, every port connected: the controls at their defaults. Throws
    // std::runtime_error when the plug-in is not found or does not instantiate.
    lilv_host(const std::string& lv2_path, const std::string& plugin_uri);
    ~lilv_host();
    lilv_host(const lilv_host&) = delete;
    lilv_host& operator=(const lilv_host&) = delete;

    const LilvPlugin* plugin() const noexcept { return plugin_; }
    LV2_URID uri(const char* text) { return map_.map(text); }
    LV2_URID midi_event_type() const noexcept { return midi_event_; }

    // A control port's value, by its symbol, read by the plug-in from its next run.
    void set_control(const std::string& symbol, float value);

    void activate();
    void deactivate();

    // The input of the next run (and of every one after it, until written again).
    void write_input(const std::vector<atom_event>& events);
    void write_input(const std::vector<midi_at>& events);
    // One run of `frames`, with room for `output_room` bytes of the output sequence's body.
    void run(std::uint32_t frames, std::uint32_t output_room = buffer_capacity);
    // What the last run wrote, its frames within the run. Throws bad_output.
    std::vector<midi_at> output() const;

    // write_input, run and output in one.
    std::vector<midi_at> play(std::uint32_t frames, const std::vector<midi_at>& events,
                              std::uint32_t output_room = buffer_capacity);

private:
    struct port_buffers;
    std::uint32_t port_index(const char* symbol) const;

    urid_map map_;
    LV2_URID sequence_ = 0;
    LV2_URID midi_event_ = 0;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::unique_ptr<port_buffers> buffers_;
    std::uint32_t last_frames_ = 0;
    std::uint32_t last_room_ = 0;
};

} // namespace zor::testing
