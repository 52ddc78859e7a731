#pragma once

// The editor styles an attribute can ask the host for, and the names the host knows them by.
//
// `style_symbols` is built when the plug-in loads and read while the class registers. A lookup
// of a style without a name (none, time) adds an entry holding the empty symbol, as a map's
// subscript does, so the table is not safe for lookups from two threads at once; registration
// runs on one thread only. Its names are interned after the well-known ones.

#include "kelm/symbols.h"

#include <cstdint>
#include <unordered_map>

namespace qnw::kelm {

enum class style : std::int32_t {
    none = 0,
    text = 1,
    onoff = 2,
    rgba = 3,
    enum_by_symbol = 4,
    enum_by_index = 5,
    rect = 6,
    font = 7,
    file = 8,
    time = 9, // registered as a host time attribute instead of sending a style
    rgba_alias = 10,
};

inline std::unordered_map<style, symbol> style_symbols = {
    {style::text, "text"},
    {style::onoff, "onoff"},
    {style::rgba, "rgba"},
    {style::enum_by_symbol, "enum"},
    {style::enum_by_index, "enumindex"},
    {style::rect, "rect"},
    {style::font, "font"},
    {style::file, "file"},
    {style::rgba_alias, "rgba"},
};

} // namespace qnw::kelm
