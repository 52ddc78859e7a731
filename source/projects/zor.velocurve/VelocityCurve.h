#pragma once

// The velocity curve of a keyboard player, with no host in sight.
//
// A velocity of 0 or less is a note-off and stays 0. Any other velocity, limited to 127, is
// either bent by a power curve or replaced by one fixed velocity. The curve's exponent is
// 4 ^ -curve: curve 0 is linear, positive curves lift soft playing (curve 1 takes the fourth
// root), negative curves press it down (curve -1 takes the fourth power). 127 stays 127 on
// every curve, and a struck note never becomes a note-off: the softest result is 1.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zor {

enum class VelocityMode : std::int32_t { curve = 0, fixed = 1 };

inline constexpr double highestVelocity = 127.0;

inline std::int32_t shapeVelocity(double velocity, VelocityMode mode, double curve, std::int32_t fixed) noexcept {
    if (!(velocity > 0.0))
        return 0;
    if (mode == VelocityMode::fixed)
        return fixed;
    const double played = std::min(velocity, highestVelocity) / highestVelocity;
    const double shaped = highestVelocity * std::pow(played, std::pow(4.0, -curve));
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(shaped)));
}

} // namespace zor
