/*
 * Brings a host's float into a control's integer range: on 0 to 2, 1.6 and 7 both give 2.
 */
#include "plugin_ports.h"

#include <cmath>

namespace zor::lv2 {

std::int32_t control_value(const control_port& port, float value) noexcept {
    // Tested first, since fmax would turn NaN into the minimum.
    if (std::isnan(value))
        return port.default_value;
    const float within =
        std::fmin(std::fmax(value, static_cast<float>(port.minimum)), static_cast<float>(port.maximum));
    return static_cast<std::int32_t>(std::lround(within));
}

} // namespace zor::lv2
