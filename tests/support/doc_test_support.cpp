/*
 * Gives reference-page tests their scratch folder, file helpers, a limit on file size and two ways
 * to look into a page. One way cuts the page up as plain text, so that list entries can be
 * compared in any order and the rest byte for byte. The other parses it with libxml2 and walks the
 * tree.
 */
#include "doc_test_support.h"

#if DOC_XML_PARSER
#include <libxml/parser.h>
#endif
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <cctype>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

namespace qnw::kelm::testing {

void doc_test::SetUp() {
    HostSession::SetUp();
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string name = "kelm-doc-";
    // Test names may hold characters unfit for a folder name: Page/0 becomes Page-0. The cast is
    // needed because isalnum is undefined for negative values.
    for (const char c : test)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    scratch = fs::temp_directory_path() / (name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch);
}

void doc_test::TearDown() {
    HostSession::TearDown();
    // A test may have made files and folders read-only; nothing of them may stay behind.
    std::error_code ignored;
    // Errors go into the ignored code instead of being thrown. A folder that can't be opened gives
    // the end iterator, so the loop is skipped.
    for (auto entry = fs::recursive_directory_iterator{scratch, ignored}; entry != fs::recursive_directory_iterator{};
         entry.increment(ignored)) {
        // Setting permissions follows links, so a link is passed over to keep its target, perhaps
        // outside the scratch folder, unchanged.
        if (!fs::is_symlink(entry->symlink_status(ignored)))
            fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(scratch, ignored);
}

std::string read_file(const fs::path& file) {
    std::error_code ignored;
    if (!fs::is_regular_file(file, ignored))
        return ""; // a device such as /dev/full would never end
    std::ifstream in{file};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out{file};
    out << text;
    // The flush pushes buffered text out, so that a write error shows up here and not unnoticed in
    // the destructor.
    ASSERT_TRUE(out.flush()) << file;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator{folder})
        names.insert(entry.path().filename().string());
    return names;
}

#if !defined(_WIN32)
// The signal is ignored before the limit drops, since by default it ends the process. Ignored, it
// leaves the write to fail with an error.
file_size_limit::file_size_limit(std::uintmax_t bytes) : previous_handler_{std::signal(SIGXFSZ, SIG_IGN)} {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_soft_limit_ = limit.rlim_cur;
    // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft one
    // again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// Undoes the steps in reverse: the limit is lifted while the signal is still ignored.
file_size_limit::~file_size_limit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previous_soft_limit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}
#endif

fs::path expected_page(const std::string& file_name) {
    return fs::path{DOC_EXPECTED_DIR} / file_name;
}

namespace {

// Takes the entries of one list out of the page; each entry ends with `entry_end`.
std::multiset<std::string> take_entries(std::string& page, const std::string& list, const std::string& entry_end) {
    const std::string opening = "\t<" + list + ">\n\n";
    const std::string closing = "\t</" + list + ">\n";
    std::string::size_type begin = page.find(opening);
    // A missing opening tag makes this npos as well, so the one check below covers both tags.
    const std::string::size_type end = begin == std::string::npos ? begin : page.find(closing, begin);
    if (end == std::string::npos) {
        ADD_FAILURE() << "no " << list << " in the page";
        return {};
    }
    begin += opening.size();
    const std::string block = page.substr(begin, end - begin);
    // Only the entries are cut; the list's own tags stay in the page and are compared with the
    // fixed part.
    page.erase(begin, end - begin);

    std::multiset<std::string> entries;
    for (std::string::size_type at = 0; at < block.size();) {
        const std::string::size_type found = block.find(entry_end, at);
        // Text after the last end mark becomes an entry of its own, so stray content shows up as a
        // difference instead of being lost.
        const std::string::size_type stop = found == std::string::npos ? block.size() : found + entry_end.size();
        entries.insert(block.substr(at, stop - at));
        at = stop;
    }
    return entries;
}

#if DOC_XML_PARSER
// Null, which libxml2 returns for a missing value, becomes the empty text.
std::string text_of(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::size_t count_in(const xmlNode* node, const std::string& element) {
    std::size_t found = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && text_of(node->name) == element)
            ++found;
        // Children are searched even below a match, so an element nested in one of the same name
        // counts too.
        found += count_in(node->children, element);
    }
    return found;
}

void texts_in(const xmlNode* node, const std::string& element, std::vector<std::string>& texts) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && text_of(node->name) == element) {
            // The content is a fresh allocation that the caller owns, so it is copied into the
            // list and then freed.
            xmlChar* text = xmlNodeGetContent(node);
            texts.push_back(text_of(text));
            xmlFree(text);
        }
        texts_in(node->children, element, texts);
    }
}
#endif

} // namespace

// The page is taken by value because both calls cut it down in place; what is left of the copy
// becomes the fixed part.
page_parts parts_of(std::string page) {
    page_parts parts;
    parts.methods = take_entries(page, "methodlist", "</method>\n\n");
    parts.attributes = take_entries(page, "attributelist", "</attribute>\n\n");
    parts.fixed = std::move(page);
    return parts;
}

#if DOC_XML_PARSER
// The parser may not use the network and prints no errors. A refused page leaves a null tree, for
// which the queries below answer with empty text, 0 or an empty list.
parsed_page::parsed_page(const std::string& page)
    : tree_{xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)} {}

parsed_page::~parsed_page() {
    xmlFreeDoc(tree_);
}

std::string parsed_page::root_name() const {
    return tree_ ? text_of(xmlDocGetRootElement(tree_)->name) : "";
}

std::string parsed_page::root_attribute(const std::string& name) const {
    if (!tree_)
        return "";
    xmlChar* value = xmlGetProp(xmlDocGetRootElement(tree_), reinterpret_cast<const xmlChar*>(name.c_str()));
    // Copied before the free below. A missing attribute and an empty one both give the empty text.
    std::string text = text_of(value);
    xmlFree(value);
    return text;
}

std::size_t parsed_page::count(const std::string& element) const {
    return tree_ ? count_in(xmlDocGetRootElement(tree_), element) : 0;
}

std::vector<std::string> parsed_page::texts(const std::string& element) const {
    std::vector<std::string> found;
    if (tree_)
        texts_in(xmlDocGetRootElement(tree_), element, found);
    return found;
}
#endif

} // namespace qnw::kelm::testing
