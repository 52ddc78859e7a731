#pragma once

// What the reference-page tests share: the host session with a scratch folder of each test's
// own, reading a page back, both as bytes and through an XML parser, and a disk that fills up.

#include "host_session.h"

#include <gtest/gtest.h>
#if DOC_XML_PARSER
#include <libxml/tree.h>
#endif

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qnw::kelm::testing {

namespace fs = std::filesystem;

// The host runs with no search folder and no fault; a fresh folder exists for the test and
// is removed after it. Tests run in processes of their own and in parallel, so each folder
// has a name of its own.
class doc_test : public orvel_host::testing::HostSession {
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path scratch;
};

// The whole file as text; the empty text for anything but a regular file that can be read.
std::string read_file(const fs::path& file);
// The whole file as it is stored: on Windows, text lines end with CR LF there.
std::string read_bytes(const fs::path& file);
void write_file(const fs::path& file, const std::string& text);

// The names of the entries of `folder`, sorted.
std::set<std::string> names_in(const fs::path& folder);

#if !defined(_WIN32)
// While one lives, no file of this process grows past `bytes`: a write beyond fails as it
// does on a full disk, and the signal such a write raises is ignored.
class file_size_limit {
public:
    explicit file_size_limit(std::uintmax_t bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    std::uintmax_t previous_soft_limit_;
    void (*previous_handler_)(int);
};
#endif

// The expected pages the test suite keeps.
fs::path expected_page(const std::string& file_name);

// A page split into what follows from the class alone and must match byte for byte, and the
// entries of its method and attribute lists, which come in the registries' order.
struct page_parts {
    std::string fixed; // the page with the entries of both lists taken out
    std::multiset<std::string> methods;
    std::multiset<std::string> attributes;
};
page_parts parts_of(std::string page);

#if DOC_XML_PARSER
// A page as the XML parser reads it; `well_formed` is false when the parser refused it.
class parsed_page {
public:
    explicit parsed_page(const std::string& page);
    ~parsed_page();
    parsed_page(const parsed_page&) = delete;
    parsed_page& operator=(const parsed_page&) = delete;

    bool well_formed() const { return tree_ != nullptr; }
    std::string root_name() const;
    std::string root_attribute(const std::string& name) const;
    // The elements of that name anywhere in the page.
    std::size_t count(const std::string& element) const;
    // The text each element of that name holds, markup read as text, in page order.
    std::vector<std::string> texts(const std::string& element) const;

private:
    xmlDocPtr tree_;
};
#endif

} // namespace qnw::kelm::testing
