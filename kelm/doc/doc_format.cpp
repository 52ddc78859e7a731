#include "kelm/doc/doc_format.h"

#include "kelm/doc/str.h"
#include "kelm/doc/xml_text.h"

#include <algorithm>
#include <cstddef>

namespace qnw::kelm {
namespace {

constexpr std::size_t digest_characters = 256;

// The characters an attribute or message name is written with; the first other character
// ends the name, so "@semitones." names semitones and keeps its full stop.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// `word` without its marker: the name as the element, then the rest of the word as text.
std::string named(const char* element, const std::string& word) {
    const auto name_end = std::find_if_not(word.begin() + 1, word.end(), is_name_character);
    const std::string::size_type rest = static_cast<std::string::size_type>(name_end - word.begin());
    return std::string{"<"} + element + ">" + word.substr(1, rest - 1) + "</" + element + ">" +
           xml_text(word.substr(rest));
}

std::string format_word(const std::string& word) {
    if (word.empty())
        return word;
    if (word.front() == '@')
        return named("at", word);
    if (word.front() == '#')
        return named("m", word);
    // An object's name holds full stops of its own, so it ends at the last ']' instead.
    if (const std::string::size_type close = word.rfind(']'); word.front() == '[' && close != std::string::npos)
        return "<o>" + xml_text(word.substr(1, close - 1)) + "</o>" + xml_text(word.substr(close + 1));
    return xml_text(word);
}

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes of the first `count` characters of `text`, each character a UTF-8 lead byte with
// its continuation bytes.
std::size_t bytes_of_characters(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && continues_character(text[end]))
            ++end;
    }
    return end;
}

} // namespace

std::string doc_format(const std::string& input) {
    std::string joined;
    for (const std::string& word : str::split(input, ' '))
        joined += format_word(word) + ' ';
    return str::trim(joined);
}

std::string doc_digest(const std::string& formatted) {
    const std::size_t examined = bytes_of_characters(formatted, digest_characters);
    std::size_t whole = 0; // the end of the longest examined prefix that leaves no element open
    std::size_t open_elements = 0;
    std::size_t first_full_stop = std::string::npos;
    for (std::size_t at = 0; at < examined;) {
        const char c = formatted[at];
        if (c == '<' || c == '&') {
            // A tag or an entity is taken whole or not at all.
            const std::size_t end = formatted.find(c == '<' ? '>' : ';', at);
            if (end == std::string::npos || end >= examined)
                break;
            if (c == '<' && at + 1 < end && formatted[at + 1] == '/')
                open_elements -= open_elements > 0 ? 1 : 0;
            else if (c == '<')
                ++open_elements;
            at = end + 1;
        } else {
            // A full stop inside an element (an object's name) ends no sentence.
            if (c == '.' && open_elements == 0) {
                if (at + 1 < examined && formatted[at + 1] == ' ')
                    return formatted.substr(0, at);
                first_full_stop = std::min(first_full_stop, at);
            }
            ++at;
        }
        if (open_elements == 0)
            whole = at;
    }
    return formatted.substr(0, std::min(first_full_stop, whole));
}

} // namespace qnw::kelm
