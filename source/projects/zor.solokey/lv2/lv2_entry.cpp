// The LV2 entry: the one symbol the plug-in's library exports, lv2_descriptor(), and the
// descriptor's functions over solokey_plugin.

#include "solokey_plugin.h"

#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <cstring>
#include <new>

namespace {

using zor::lv2::solokey_plugin;

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    // The feature list ends with a null pointer; a null list is taken as empty.
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
    if (!map)
        return nullptr; // a required feature the host did not give
    // Mapped once here, so that run() compares integers instead of URIs.
    const solokey_plugin::uris ids{map->map(map->handle, LV2_ATOM__Sequence),
                                   map->map(map->handle, LV2_MIDI__MidiEvent)};
    // The host calls through a C interface, which an exception must not cross; null tells it that
    // instantiation failed.
    try {
        return new solokey_plugin(ids);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

solokey_plugin& plugin(LV2_Handle instance) {
    return *static_cast<solokey_plugin*>(instance);
}

void connect_port(LV2_Handle instance, std::uint32_t port, void* data) {
    plugin(instance).connect(port, data);
}

void activate(LV2_Handle instance) {
    plugin(instance).end_notes();
}

void run(LV2_Handle instance, std::uint32_t frames) {
    plugin(instance).run(frames);
}

void deactivate(LV2_Handle instance) {
    plugin(instance).end_notes();
}

// The handle is the pointer instantiate() returned, so the cast has to name that same type for the
// destructor to run.
void cleanup(LV2_Handle instance) {
    delete static_cast<solokey_plugin*>(instance);
}

const void* extension_data(const char*) {
    return nullptr;
}

// Filled by position, in the field order of LV2_Descriptor. It has static storage because the host
// keeps the pointer.
const LV2_Descriptor descriptor{zor::lv2::plugin_uri, instantiate, connect_port,  activate, run,
                                deactivate,           cleanup,     extension_data};

} // namespace

// Hosts ask for index 0, 1 and so on until they get null, so the list ends after one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
