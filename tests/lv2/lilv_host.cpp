/*
 * Hosts one LV2 plug-in through lilv: the constructor finds and instantiates it and connects its
 * ports to buffers that the host owns. A cycle is write_input and set_control, then run, then
 * output, which play chains for MIDI events. run leaves its frame count and output room behind,
 * and output checks what the plug-in wrote against them before it copies the events out. Types in
 * the buffers are numbers from the one URID map that the plug-in is also given, so both sides
 * agree on them.
 */
#include "lilv_host.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace zor::testing {

// A line per event, with the frame in decimal and the bytes as two hexadecimal digits: frame 5
// with 0x90, 0x3C, 0x64 gives "5: 90 3c 64", indented by two spaces.
std::string to_string(const std::vector<midi_at>& events) {
    std::ostringstream out;
    for (const midi_at& e : events) {
        out << "  " << e.frame << ':';
        for (const std::uint8_t b : e.bytes)
            out << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{b} << std::dec;
        out << '\n';
    }
    return out.str();
}

// A URID is the URI's position in the list plus one, because LV2 reserves 0 for no URID. Mapping
// A, B, A gives 1, 2, 1. Entries must never be removed or reordered, or numbers already handed out
// would change their meaning.
LV2_URID urid_map::map(const char* uri) {
    for (std::size_t i = 0; i < uris_.size(); ++i)
        if (uris_[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
}

// The C entry point for the plug-in; the handle has to be the urid_map itself, as it is cast back
// without a check.
LV2_URID urid_map::map_uri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<urid_map*>(handle)->map(uri);
}

namespace {

// A sequence buffer: the atom's header and room for its body, aligned as atoms must be.
class sequence_buffer {
public:
    // Words of 64 bits give the 8-byte alignment, and the vector starts them at zero.
    sequence_buffer() : words_((sizeof(LV2_Atom) + lilv_host::buffer_capacity) / sizeof(std::uint64_t)) {}
    LV2_Atom_Sequence* sequence() noexcept { return reinterpret_cast<LV2_Atom_Sequence*>(words_.data()); }
    const LV2_Atom_Sequence* sequence() const noexcept {
        return reinterpret_cast<const LV2_Atom_Sequence*>(words_.data());
    }

private:
    std::vector<std::uint64_t> words_;
};

// Frees lilv's nodes when it goes.
struct node {
    LilvNode* value;
    // Takes ownership of the node; a copy would free it a second time, so copying is deleted.
    explicit node(LilvNode* n) : value(n) {}
    ~node() { lilv_node_free(value); }
    node(const node&) = delete;
    node& operator=(const node&) = delete;
};

} // namespace

// The plug-in keeps raw pointers into these buffers from the moment its ports are connected, so
// none of them may be reallocated while the instance lives.
struct lilv_host::port_buffers {
    sequence_buffer input;
    sequence_buffer output;
    std::vector<float> controls; // by port index
};

lilv_host::lilv_host(const std::string& lv2_path, const std::string& plugin_uri)
    : sequence_(map_.map(LV2_ATOM__Sequence)), midi_event_(map_.map(LV2_MIDI__MidiEvent)), world_(lilv_world_new()),
      buffers_(std::make_unique<port_buffers>()) {
    {
        const node path(lilv_new_string(world_, lv2_path.c_str()));
        lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path.value);
    }
    // The path option has to be set before this, since loading is what searches the path.
    lilv_world_load_all(world_);
    const node uri(lilv_new_uri(world_, plugin_uri.c_str()));
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri.value);
    if (!plugin_) {
        lilv_world_free(world_);
        throw std::runtime_error("no plug-in " + plugin_uri + " in the LV2 path " + lv2_path);
    }

    const LV2_Feature map_feature{LV2_URID__map, map_.feature_data()};
    const LV2_Feature* const features[] = {&map_feature, nullptr};
    instance_ = lilv_plugin_instantiate(plugin_, sample_rate, features);
    if (!instance_) {
        lilv_world_free(world_);
        throw std::runtime_error(plugin_uri + " did not instantiate");
    }

    const node input(lilv_new_uri(world_, LV2_CORE__InputPort));
    const node control(lilv_new_uri(world_, LV2_CORE__ControlPort));
    const node atom(lilv_new_uri(world_, LV2_ATOM__AtomPort));
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    // Sized before the loop takes addresses of its elements: a later resize could move the floats
    // and leave the ports pointing at freed memory.
    buffers_->controls.resize(ports);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    for (std::uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, p);
        void* data = nullptr;
        if (lilv_port_is_a(plugin_, port, control.value)) {
            buffers_->controls[p] = defaults[p];
            data = &buffers_->controls[p];
        } else if (lilv_port_is_a(plugin_, port, atom.value)) {
            // Atom inputs share one buffer and the other atom ports share the second, so this
            // suits a plug-in with one of each. A port that is neither control nor atom is
            // connected to null.
            data =
                lilv_port_is_a(plugin_, port, input.value) ? buffers_->input.sequence() : buffers_->output.sequence();
        }
        lilv_instance_connect_port(instance_, p, data);
    }
    // Makes the input a valid empty sequence, so that a run before the first write_input has
    // something well-formed to read.
    write_input(std::vector<atom_event>{});
}

lilv_host::~lilv_host() {
    // The instance goes before the world it came from; the buffers are members and outlive both.
    lilv_instance_free(instance_);
    lilv_world_free(world_);
}

std::uint32_t lilv_host::port_index(const char* symbol) const {
    const node name(lilv_new_string(world_, symbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, name.value);
    if (!port)
        throw std::runtime_error(std::string("the plug-in has no port ") + symbol);
    return lilv_port_get_index(plugin_, port);
}

void lilv_host::set_control(const std::string& symbol, float value) {
    // Writes the float that the port is connected to, so the plug-in sees the value in its next
    // run without a further call.
    buffers_->controls.at(port_index(symbol.c_str())) = value;
}

void lilv_host::activate() {
    lilv_instance_activate(instance_);
}

void lilv_host::deactivate() {
    lilv_instance_deactivate(instance_);
}

// Replaces the earlier input. Events are written in the order given, without sorting or checking
// frames, so a test can also pass malformed input.
void lilv_host::write_input(const std::vector<atom_event>& events) {
    LV2_Atom_Sequence* in = buffers_->input.sequence();
    in->atom.type = sequence_;
    // An atom's size leaves out its own header but includes the sequence body's unit and pad, so
    // an empty sequence has size 8.
    in->atom.size = sizeof(LV2_Atom_Sequence_Body);
    in->body.unit = 0;
    in->body.pad = 0;
    for (const atom_event& e : events) {
        const auto size = static_cast<std::uint32_t>(e.body.size());
        // Events start on 8-byte boundaries: a 3-byte message takes 16 + 3 = 19 bytes, padded to
        // 24, and the first one moves the size from 8 to 32, where the next event begins.
        const std::uint32_t room = lv2_atom_pad_size(static_cast<std::uint32_t>(sizeof(LV2_Atom_Event)) + size);
        if (in->atom.size + room > buffer_capacity)
            throw std::length_error("the input does not fit into the host's buffer");
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<std::uint8_t*>(&in->body) + in->atom.size);
        event->time.frames = e.frame;
        event->body.type = e.type;
        event->body.size = size;
        // An empty body may have a null data pointer, which memcpy must not be given.
        if (size != 0)
            std::memcpy(event + 1, e.body.data(), size);
        in->atom.size += room;
    }
}

void lilv_host::write_input(const std::vector<midi_at>& events) {
    std::vector<atom_event> atoms;
    atoms.reserve(events.size());
    for (const midi_at& e : events)
        atoms.push_back({e.frame, midi_event_, e.bytes});
    write_input(atoms);
}

// The allocation test counts around this call, so it must not allocate on its normal path.
void lilv_host::run(std::uint32_t frames, std::uint32_t output_room) {
    if (output_room > buffer_capacity)
        throw std::length_error("more room for the output than the host's buffer has");
    LV2_Atom_Sequence* out = buffers_->output.sequence();
    // By LV2 convention the size tells the plug-in how much room it has. Type 0 is no mapped URID,
    // so if the plug-in writes no sequence, output notices instead of reading an old one.
    out->atom.type = 0;
    out->atom.size = output_room;
    last_frames_ = frames;
    last_room_ = output_room;
    lilv_instance_run(instance_, frames);
}

// Checks the sequence from the outside in, type, size and unit before the events, since walking
// them relies on the size. Throws bad_output at the first violation.
std::vector<midi_at> lilv_host::output() const {
    const LV2_Atom_Sequence* out = buffers_->output.sequence();
    if (out->atom.type != sequence_)
        throw bad_output("the output is no sequence");
    if (out->atom.size < sizeof(LV2_Atom_Sequence_Body) || out->atom.size > last_room_)
        throw bad_output("the output sequence's size " + std::to_string(out->atom.size) + " is outside the room " +
                         std::to_string(last_room_));
    if (out->body.unit != 0)
        throw bad_output("the output's events are not in frames");
    std::vector<midi_at> events;
    std::int64_t last = 0;
    LV2_ATOM_SEQUENCE_FOREACH(out, event) {
        if (event->body.type != midi_event_)
            throw bad_output("an output event is no MIDI event");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
        // The body's end is checked before its bytes are copied, because the event's own size
        // field comes from the plug-in.
        if (bytes + event->body.size > reinterpret_cast<const std::uint8_t*>(&out->body) + out->atom.size)
            throw bad_output("an output event runs past the end of the sequence");
        const std::int64_t frame = event->time.frames;
        // Frames may repeat but not go back, and starting from 0 rejects negative ones. A run of
        // 32 frames allows 0 to 31; a run of 0 frames has no upper limit here.
        if (frame < last || (last_frames_ != 0 && frame >= last_frames_))
            throw bad_output("an output event at frame " + std::to_string(frame) + " after " + std::to_string(last) +
                             ", in a run of " + std::to_string(last_frames_));
        last = frame;
        events.push_back({frame, std::vector<std::uint8_t>(bytes, bytes + event->body.size)});
    }
    return events;
}

std::vector<midi_at> lilv_host::play(std::uint32_t frames, const std::vector<midi_at>& events,
                                     std::uint32_t output_room) {
    write_input(events);
    run(frames, output_room);
    return output();
}

} // namespace zor::testing
