/*
 * Rebuilds the text one character at a time, judging each by its lead byte and the bytes after it.
 * A length of 0 is the sole sign of something unfit, so the loop needs no other error path.
 */
#include "piano_roll/svg_text.h"

#include <cstddef>

namespace orvel_runner {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// A position past the end counts as no continuation, so a sequence cut short by the end of the
// text is refused without reading beyond it.
bool continuation(std::string_view text, std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
    if (at >= text.size())
        return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte >= low && byte <= high;
}

// The length of the UTF-8 sequence at `at` that XML may hold, or 0.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x20)
        return lead == '\t' ? 1 : 0;
    if (lead < 0x7F)
        return 1;
    if (lead < 0xC2)
        return 0; // DEL, a stray continuation byte or an overlong form
    if (lead < 0xE0)
        return continuation(text, at + 1) ? 2 : 0;
    if (lead < 0xF0) {
        // E0 followed by less than A0 would be an overlong form of a character below U+0800.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        if (!continuation(text, at + 1, low, high) || !continuation(text, at + 2))
            return 0;
        // Both later bytes are known to exist here, as the check above has passed.
        const bool nonchar = lead == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
                             static_cast<unsigned char>(text[at + 2]) >= 0xBE;
        return nonchar ? 0 : 3;
    }
    if (lead < 0xF5) {
        // Keeps the value within U+10000 to U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(text, at + 1, low, high) && continuation(text, at + 2) && continuation(text, at + 3) ? 4
                                                                                                                 : 0;
    }
    return 0;
}

} // namespace

std::string svg_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = character_length(text, at);
        if (length == 0) {
            out += replacement;
            // One byte only, so a valid character after a broken sequence survives: E2 82 41 gives
            // two replacements, then "A".
            ++at;
            continue;
        }
        switch (text[at]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace orvel_runner
