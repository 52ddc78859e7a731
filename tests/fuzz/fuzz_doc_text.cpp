// Fuzzing the text helpers of the reference pages with arbitrary bytes: splitting, text as XML
// carries it, the inline markup and the digest. The first byte of an input is the delimiter to
// split at, the rest the text. What must hold for any text:
// - split, then joined with the delimiter, gives the text back without one trailing delimiter,
//   and no item holds the delimiter;
// - doc_format's result neither starts nor ends with a space;
// - a digest is a prefix of the text it was taken from, within its first 256 characters (a
//   character being a UTF-8 lead byte with its continuation bytes), and never ends inside such
//   a character; the digest of a formatted text holds no ". ";
// - embedded in a page, the formatted text and its digest are well-formed XML whose only
//   elements are the markup's own (at, m, o), each holding text alone; the text as xml_text
//   gives it, and as xml_attribute_value gives it, reads back as the text itself, unless a
//   character had to be replaced (and but for what an XML reader reads otherwise: a carriage
//   return as a line feed, and in an attribute value a tab or a line end as a space).
// A violation aborts, which the fuzzer reports as a crash with the input that did it.

#include "kelm/doc/doc_format.h"
#include "kelm/doc/str.h"
#include "kelm/doc/xml_text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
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

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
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

std::string checkDigest(const std::string& text) {
    std::string digest = qnw::kelm::doc_digest(text);
    if (text.compare(0, digest.size(), digest) != 0)
        fail("the digest is not a prefix of its text");
    if (characters_in(digest) > 256)
        fail("the digest is longer than 256 characters");
    if (digest.size() < text.size() && continues_character(text[digest.size()]))
        fail("the digest ends inside a character");
    return digest;
}

struct free_document {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string text_of(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string content_of(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = text_of(content);
    xmlFree(content);
    return text;
}

// An element of the markup, holding text alone.
void checkMarkup(const xmlNode* element) {
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = text_of(child->name);
        if (name != "at" && name != "m" && name != "o")
            fail("a description makes an element of its own");
        for (const xmlNode* inner = child->children; inner; inner = inner->next)
            if (inner->type != XML_TEXT_NODE)
                fail("a markup element holds more than text");
    }
}

void checkPage(const std::string& text, const std::string& formatted, const std::string& digest) {
    const std::string page = "<?xml version='1.0' encoding='utf-8'?>\n<page name='" +
                             qnw::kelm::xml_attribute_value(text) + "'><digest>" + digest + "</digest><description>" +
                             formatted + "</description><text>" + qnw::kelm::xml_text(text) + "</text></page>\n";
    const std::unique_ptr<xmlDoc, free_document> document{
        xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
    if (!document)
        fail("a page with the formatted text is no well-formed XML");
    const xmlNode* digest_element = xmlDocGetRootElement(document.get())->children;
    const xmlNode* description_element = digest_element->next;
    const xmlNode* text_element = description_element->next;
    checkMarkup(digest_element);
    checkMarkup(description_element);

    const bool replaced = occurrences(qnw::kelm::xml_text(text), "\xEF\xBF\xBD") != occurrences(text, "\xEF\xBF\xBD");
    if (!replaced && text.find('\r') == std::string::npos && content_of(text_element) != text)
        fail("the text as XML carries it does not read back as the text");
    xmlChar* name = xmlGetProp(xmlDocGetRootElement(document.get()), reinterpret_cast<const xmlChar*>("name"));
    const std::string name_read = text_of(name);
    xmlFree(name);
    if (!replaced && text.find_first_of("\t\n\r") == std::string::npos && name_read != text)
        fail("the text as an attribute value does not read back as the text");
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
    const std::string digest = checkDigest(formatted);
    if (digest.find(". ") != std::string::npos)
        fail("the digest runs past the first sentence");
    checkDigest(text);
    checkPage(text, formatted, digest);
    return 0;
}
