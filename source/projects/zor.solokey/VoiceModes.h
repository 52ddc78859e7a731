#pragma once

// The two choices a monophonic keyboard offers: which held note sounds (priority) and how one
// note hands over to the next (legato). The settings themselves are plain 32-bit integers,
// because a setting may hold any value it was given; these enumerations name the values the
// voice understands.

#include <cstdint>

namespace zor {

enum class legato : std::int32_t {
    none = 0,             // the old note stops before the new one starts
    overlap = 1,          // the new note starts before the old one stops
    orvel_novelocity = 2, // pitch changes without a new velocity while notes are held
};

enum class priority : std::int32_t {
    last_note = 0,
    low_note = 1,
    high_note = 2, // also every value outside the declared ones
};

constexpr bool is(std::int32_t setting, legato mode) noexcept {
    return setting == static_cast<std::int32_t>(mode);
}

constexpr bool is(std::int32_t setting, priority mode) noexcept {
    return setting == static_cast<std::int32_t>(mode);
}

} // namespace zor
