#include "kelm/doc/doc_format.h"

#include "kelm/doc/str.h"

#include <cstddef>

namespace qnw::kelm {
namespace {

constexpr std::size_t digest_characters = 256;

std::string format_word(const std::string& word) {
    if (word.empty())
        return word;
    if (word.front() == '@')
        return "<at>" + word.substr(1) + "</at>";
    if (word.front() == '#')
        return "<m>" + word.substr(1) + "</m>";
    if (word.front() == '[' && word.back() == ']')
        return "<o>" + word.substr(1, word.size() - 2) + "</o>";
    if (word == "&")
        return "&amp;";
    return word;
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
    const std::string examined = formatted.substr(0, bytes_of_characters(formatted, digest_characters));
    if (const std::string::size_type sentence_end = examined.find(". "); sentence_end != std::string::npos)
        return examined.substr(0, sentence_end);
    return examined.substr(0, examined.find('.'));
}

} // namespace qnw::kelm
