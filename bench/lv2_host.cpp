/*
 * Hosts LV2 plug-ins through one lilv world that lives from first use to process exit. Building an
 * instance sorts the plug-in's ports into one MIDI input, one MIDI output and controls, and only
 * then instantiates, connects and activates it. Each run reads an atom sequence the caller filled
 * and writes into one the instance owns. Instances and sequences share the world's URID table, so
 * a number stored in an event means the same to host and plug-in.
 */
#include "lv2_host.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace zor::bench {

namespace {

// The world: lilv with the bundles of this build loaded, the plug-in's and the baselines'.
class host_world {
public:
    static host_world& get() {
        static host_world world;
        return world;
    }

    ~host_world() { lilv_world_free(world_); }
    // map_ and features_ hold addresses inside this object, so a copy would point back into the
    // original, and both would free the same world.
    host_world(const host_world&) = delete;
    host_world& operator=(const host_world&) = delete;

    // A URI's number is its place in uris_ plus one, since LV2 reserves 0: the first URI gets 1,
    // the next 2, and a repeat gets its old number. Entries must keep their places, as plug-ins
    // may store the numbers.
    LV2_URID urid(const char* uri) {
        for (std::size_t i = 0; i < uris_.size(); ++i)
            if (uris_[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris_.emplace_back(uri);
        return static_cast<LV2_URID>(uris_.size());
    }

    const LilvPlugin& plugin(const std::string& uri) const {
        LilvNode* node = lilv_new_uri(world_, uri.c_str());
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
        lilv_node_free(node);
        if (!found)
            throw std::runtime_error("no LV2 plug-in " + uri +
                                     " in " ZOR_LV2_BUNDLE_DIR " or " ZOR_BENCH_BASELINE_BUNDLE_DIR);
        return *found;
    }

    LilvWorld* world() const noexcept { return world_; }
    const LV2_Feature* const* features() const noexcept { return features_.data(); }

private:
    host_world() : world_(lilv_world_new()) {
        // lilv expects a bundle's URI to end in a slash, hence the added "/".
        for (const char* folder : {ZOR_LV2_BUNDLE_DIR "/", ZOR_BENCH_BASELINE_BUNDLE_DIR "/"}) {
            LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder);
            lilv_world_load_bundle(world_, bundle);
            lilv_node_free(bundle);
        }
    }

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<host_world*>(handle)->urid(uri);
    }

    LilvWorld* world_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_{this, map};
    LV2_Feature map_feature_{LV2_URID__map, &map_};
    std::array<const LV2_Feature*, 2> features_{&map_feature_, nullptr};
};

// A port's class, by its URI.
bool port_is(const LilvPlugin& plugin, const LilvPort& port, const char* class_uri) {
    LilvNode* node = lilv_new_uri(host_world::get().world(), class_uri);
    const bool is = lilv_port_is_a(&plugin, &port, node);
    lilv_node_free(node);
    return is;
}

constexpr std::uint32_t output_capacity = 64 * 1024;

} // namespace

LV2_URID urid_of(const char* uri) {
    return host_world::get().urid(uri);
}

// Rounds header plus body up to whole 8-byte words: a capacity of 100 gives (8 + 100 + 7) / 8 = 14
// words, 112 bytes.
midi_sequence::midi_sequence(std::uint32_t capacity)
    : storage_((sizeof(LV2_Atom) + capacity + 7) / 8), capacity_(capacity), chunk_type_(urid_of(LV2_ATOM__Chunk)) {
    clear();
}

// Restores the type as well as the size, because offer_room() leaves a chunk here. An empty
// sequence has size 8, its body header, not 0.
void midi_sequence::clear() noexcept {
    atom().atom.type = urid_of(LV2_ATOM__Sequence);
    atom().body.unit = 0;
    atom().body.pad = 0;
    lv2_atom_sequence_clear(&atom());
}

void midi_sequence::append(std::uint32_t frame, const std::vector<std::uint8_t>& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (capacity_ - atom().atom.size < sizeof(LV2_Atom_Event) + size)
        throw std::length_error("a benchmark's run holds more events than its sequence has room for");
    LV2_Atom_Event* event = lv2_atom_sequence_end(&atom().body, atom().atom.size);
    event->time.frames = frame;
    event->body = {size, urid_of(LV2_MIDI__MidiEvent)};
    std::memcpy(event + 1, bytes.data(), size);
    // The next event must start on an 8-byte boundary: a 3-byte message takes 16 + 3 = 19 bytes,
    // padded to 24.
    atom().atom.size += lv2_atom_pad_size(static_cast<std::uint32_t>(sizeof(LV2_Atom_Event)) + size);
}

// Needed before each run, since the previous output left its own size here.
void midi_sequence::offer_room() noexcept {
    atom().atom.type = chunk_type_;
    atom().atom.size = capacity_;
}

// Meaningful only while the buffer holds a sequence: after clear() or a run that wrote one, not
// straight after offer_room().
std::size_t midi_sequence::event_count() noexcept {
    std::size_t count = 0;
    LV2_ATOM_SEQUENCE_FOREACH(&atom(), event) {
        ++count;
    }
    return count;
}

lv2_instance::lv2_instance(const std::string& uri, const std::vector<control_setting>& settings)
    : output_(output_capacity) {
    host_world& world = host_world::get();
    const LilvPlugin& plugin = world.plugin(uri);
    const std::uint32_t ports = lilv_plugin_get_num_ports(&plugin);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(&plugin, nullptr, nullptr, defaults.data());
    // Sized once, before connecting: the plug-in is given pointers to these elements, so later
    // growth would leave them dangling.
    controls_.assign(ports, 0.0F);

    // Every port given its place before the plug-in is made.
    constexpr std::uint32_t none = UINT32_MAX;
    std::uint32_t midi_out = none;
    midi_in_ = none;
    std::size_t settings_found = 0;
    for (std::uint32_t index = 0; index < ports; ++index) {
        const LilvPort& port = *lilv_plugin_get_port_by_index(&plugin, index);
        const bool input = port_is(plugin, port, LV2_CORE__InputPort);
        if (port_is(plugin, port, LV2_ATOM__AtomPort) && (input ? midi_in_ : midi_out) == none) {
            (input ? midi_in_ : midi_out) = index;
        } else if (port_is(plugin, port, LV2_CORE__ControlPort)) {
            const char* symbol = lilv_node_as_string(lilv_port_get_symbol(&plugin, &port));
            controls_[index] = defaults[index];
            for (const control_setting& setting : settings) {
                if (std::strcmp(setting.symbol, symbol) == 0) {
                    controls_[index] = setting.value;
                    ++settings_found;
                }
            }
        } else {
            throw std::runtime_error(uri + ": port " + std::to_string(index) + " is of a kind this host lacks");
        }
    }
    if (midi_in_ == none || midi_out == none)
        throw std::runtime_error(uri + " lacks a MIDI input or output");
    // Symbols are unique within a plug-in, so a smaller count means some setting matched no port.
    if (settings_found != settings.size())
        throw std::runtime_error(uri + " lacks a control the benchmark sets");

    // The port checks come first because the destructor does not run when the constructor throws,
    // so an instance made earlier would not be freed.
    instance_ = lilv_plugin_instantiate(&plugin, 48000.0, world.features());
    if (!instance_)
        throw std::runtime_error(uri + " did not instantiate");
    for (std::uint32_t index = 0; index < ports; ++index) {
        if (index == midi_out)
            lilv_instance_connect_port(instance_, index, &output_.atom());
        else if (index != midi_in_) // each run connects its input
            lilv_instance_connect_port(instance_, index, &controls_[index]);
    }
    lilv_instance_activate(instance_);
}

lv2_instance::~lv2_instance() {
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

} // namespace zor::bench
