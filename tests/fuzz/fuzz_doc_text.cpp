// Fuzzing the text helpers of the reference pages with arbitrary bytes: splitting, the inline
// markup and the digest. The first byte of an input is the delimiter to split at, the rest the
// text. What must hold for any text:
// - split, then joined with the delimiter, gives the text back without one trailing delimiter,
//   and no item holds the delimiter;
// - doc_format's result neither starts nor ends with a space;
// - a digest is a prefix of the text it was taken from, within its first 256 characters (a
//   character being a UTF-8 lead byte with its continuation bytes), never ends inside such a
//   character and holds no ". ".
// A violation aborts, which the fuzzer reports as a crash with the input that did it.

#include "kelm/doc/doc_format.h"
#include "kelm/doc/str.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_doc_text: %s\n", what);
    std::abort();
}

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t characters_in(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || !continues_character(text[i]))
            ++count;
    return count;
}

void checkSplit(const std::string& text, char delimiter) {
    const std::vector<std::string> items = qnw::kelm::str::split(text, delimiter);
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].find(delimiter) != std::string::npos)
            fail("an item holds the delimiter");
        joined += (i == 0 ? "" : std::string(1, delimiter)) + items[i];
    }
    std::string expected = text;
    if (!expected.empty() && expected.back() == delimiter)
        expected.pop_back();
    if (joined != expected)
        fail("split and joined is not the text without a trailing delimiter");
}

void checkDigest(const std::string& text) {
    const std::string digest = qnw::kelm::doc_digest(text);
    if (text.compare(0, digest.size(), digest) != 0)
        fail("the digest is not a prefix of its text");
    if (characters_in(digest) > 256)
        fail("the digest is longer than 256 characters");
    if (digest.size() < text.size() && continues_character(text[digest.size()]))
        fail("the digest ends inside a character");
    if (digest.find(". ") != std::string::npos)
        fail("the digest runs past the first sentence");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char delimiter = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    checkSplit(text, delimiter);
    checkSplit(text, ' ');
    const std::string formatted = qnw::kelm::doc_format(text);
    if (!formatted.empty() && (formatted.front() == ' ' || formatted.back() == ' '))
        fail("doc_format leaves a space around the text");
    checkDigest(formatted);
    checkDigest(text);
    return 0;
}
