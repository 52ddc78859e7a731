#pragma once

// Outside text (file names, box text) as SVG character data: markup characters escaped, and
// whatever XML cannot hold (control characters, bytes that are not UTF-8, the two noncharacters
// U+FFFE and U+FFFF) shown as U+FFFD, the replacement character, so that a drawing of any file
// name is a well-formed document.

#include <string>
#include <string_view>

namespace orvel_runner {

std::string svg_escaped(std::string_view text);

} // namespace orvel_runner
