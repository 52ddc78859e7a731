/*
 * Walks a text one UTF-8 sequence at a time and writes each as itself, as an entity or as the
 * replacement character. sequence_at decides how many bytes belong together and whether they are
 * well-formed, and escaped chooses the output and moves on by that length. The two public
 * functions differ only in whether the apostrophe is escaped.
 */
#include "kelm/doc/xml_text.h"

#include <cstddef>

namespace qnw::kelm {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The UTF-8 sequence at the start of a text: its bytes and code point when it is well-formed;
// otherwise the bytes that begin one and are no sequence, at least one.
struct utf8_sequence {
    std::size_t length;
    bool well_formed;
    char32_t code_point;
};

// The text must not be empty, as the lead byte is read at once; the loop in escaped sees to that.
// The length returned is at least 1, so that loop always moves forward.
utf8_sequence sequence_at(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, true, lead};
    std::size_t length = 0;
    char32_t code_point = 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        // Bytes 80 to C1 and F5 to FF can't begin a sequence, so each is replaced by itself.
        return {1, false, 0};
    }
    for (std::size_t at = 1; at < length; ++at) {
        // Stops before the byte that doesn't fit, so that byte is read again as a start: E2 82 41
        // gives one replacement character and then "A".
        if (at >= text.size() || byte(at) < low || byte(at) > high)
            return {at, false, 0};
        // Each further byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC, all in hexadecimal.
        code_point = (code_point << 6) | (byte(at) & 0x3Fu);
        // Only the second byte has a narrowed range; later ones take the full 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return {length, true, code_point};
}

bool is_xml_character(char32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

std::string escaped(std::string_view text, bool in_attribute_value) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const utf8_sequence sequence = sequence_at(text);
        // Must come first, since a broken sequence carries code point 0 and its bytes must not
        // reach the page.
        if (!sequence.well_formed || !is_xml_character(sequence.code_point))
            out += replacement_character;
        else if (sequence.code_point == '&')
            out += "&amp;";
        else if (sequence.code_point == '<')
            out += "&lt;";
        else if (sequence.code_point == '>')
            out += "&gt;";
        else if (sequence.code_point == '\'' && in_attribute_value)
            out += "&apos;";
        else
            out += text.substr(0, sequence.length);
        text.remove_prefix(sequence.length);
    }
    return out;
}

} // namespace

std::string xml_text(std::string_view text) {
    return escaped(text, false);
}

std::string xml_attribute_value(std::string_view text) {
    return escaped(text, true);
}

} // namespace qnw::kelm
