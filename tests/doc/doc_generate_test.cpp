// The reference page as written: the whole pages of zor.solokey and zor.velocurve against the pages the test
// suite keeps, its well-formedness whatever the descriptions hold, the entries of arguments, read-only attributes and
// messages only the host calls, the class texts a class may leave out, writes that fail, and
// pages the user made read-only, linked elsewhere or pointed at a device.

#include "doc_test_support.h"
#include "kelm_objects.h"

#include "solokey.h"
#include "velocurve.h"

#include "kelm/doc/doc_generate.h"
#include "kelm/kelm.h"

#include <set>
#include <stdexcept>
#include <string>

namespace qnw::kelm::testing {
namespace {

// Builds prototypes of two real classes and of small probe classes, has doc_generate write their
// reference pages, and checks the text, the console line and the files left on disk. write_page
// does the writing and turns a runtime error into a string; page_of expects no error and reads the
// page back; expect_kept_page compares it with a kept page part by part. The tests share
// page_file, the target, which has to be set before a write, and console, which holds the output
// of the latest write. The later tests prepare the target as a folder, link, device or protected
// file and check that it survives.
enum class mode { off, on };

// Declares nothing about its class; has two arguments, a read-only attribute, a message only
// the host calls and an ordinary one.
struct plain_probe : object<plain_probe> {
    // Passing true and "int" gives optional='0' and a type on the page; the next argument leaves
    // both out and comes out with optional='1' and no type.
    argument count{this, "count", description{"How many. Given first."}, true, "int"};
    argument label{this, "x", description{"A label"}};
    attribute<mode, threadsafe::no> state{
        this, "state", mode::off, title{"State"}, description{"Read only."}, std::vector<std::string>{"Off", "On"}};
    // The page has to leave this message out, so its description must not turn up among the
    // methods.
    message<> notify{this, "notify", description{"Host notifications."}, [](const atoms&) { return atoms{}; }};
    message<> bang{this, "bang", description{"Sends @state out."}, [](const atoms&) { return atoms{}; }};

    // Set in the constructor body, when the attribute already exists; the page then has to show
    // get='1' set='0'.
    plain_probe() { state.readonly = true; }
};

// Class texts with spaces around their items and markup in the author.
struct spaced_probe : object<spaced_probe> {
    static constexpr const char* class_description = "Spaced out";
    // A space before the first item and none after the comma, so that trimming the tags and
    // keeping the category as written give different results.
    static constexpr const char* class_tags = " a ,b";
    static constexpr const char* class_author = "Jo & #co";
    // The middle item is nothing but spaces. It is not dropped: it becomes a seealso entry with an
    // empty name.
    static constexpr const char* class_related = " x ,   ,y";
};

// Declares its texts as null pointers, and a description member that is not static.
struct null_probe : object<null_probe> {
    // The trait only sees that the member exists, so it answers yes here and the null value
    // reaches the page writer, which has to treat it like a text left out.
    static constexpr const char* class_tags = nullptr;
    static constexpr const char* class_related = nullptr;
    const char* class_description = "not a class text";
};

// Every text it declares, the class's and its argument's, message's and attribute's names and
// descriptions, is the one a test sets before it builds the prototype.
struct hostile_probe : object<hostile_probe> {
    // Static, so a text can be set before any object exists. The class texts below point into this
    // string's buffer and hold only as long as it is not changed.
    static inline std::string text;
    static inline const char* class_description = nullptr;
    static inline const char* class_tags = nullptr;
    static inline const char* class_author = nullptr;
    static inline const char* class_related = nullptr;

    argument value{this, text, description{text}};
    attribute<mode, threadsafe::no> state{
        this, text, mode::off, title{"State"}, description{text}, std::vector<std::string>{"Off", "On"}};
    message<> bang{this, text, description{text}, [](const atoms&) { return atoms{}; }};

    static void declare(const std::string& declared) {
        text = declared;
        // Assigning to text may move its buffer, so all four pointers are taken again on each
        // call.
        for (const char** class_text : {&class_description, &class_tags, &class_author, &class_related})
            *class_text = text.c_str();
    }
};

// Checked while compiling: a trait that wrongly answered no would otherwise just give a page with
// empty texts.
static_assert(has_class_description<zor::solokey>::value && has_class_tags<zor::solokey>::value &&
              has_class_author<zor::solokey>::value && has_class_related<zor::solokey>::value);
// The opposite case: a class that declares none of the texts must still compile and be recognised
// as having none.
static_assert(!has_class_description<plain_probe>::value && !has_class_tags<plain_probe>::value &&
              !has_class_author<plain_probe>::value && !has_class_related<plain_probe>::value);
// A member that is not static does not count as a class text, while a static null pointer does.
static_assert(!has_class_description<null_probe>::value && has_class_tags<null_probe>::value);

class DocGenerateTest : public doc_test {
protected:
    void SetUp() override {
        doc_test::SetUp();
        page_file = scratch / "page.orvelref.xml";
    }

    // Writes the page of T's prototype to `page_file`; answers the text of the runtime error
    // that ended the writer, or the empty text. What the writer said goes to `console`.
    template <class T>
    std::string write_page(std::string class_name) {
        // Built before the capture starts, so anything printed during construction stays out of
        // console, which the tests compare as a whole.
        const prototype<T> instance;
        std::string error;
        ::testing::internal::CaptureStdout();
        try {
            doc_generate<T>(*instance, page_file.string(), class_name, "probe");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Placed after the catch, so the capture is closed and console filled whether the writer
        // finished or threw a runtime error.
        console = ::testing::internal::GetCapturedStdout();
        return error;
    }

    // Uses EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed write the error is reported and the page is still read.
    template <class T>
    std::string page_of(const std::string& class_name) {
        EXPECT_EQ(write_page<T>(class_name), "");
        return read_file(page_file);
    }

    // The page of T is the page kept for it, but for the order of its entries.
    template <class T>
    void expect_kept_page(const std::string& class_name) {
        const std::string page = page_of<T>(class_name);
        EXPECT_EQ(console, "Updating Reference Page for class " + class_name + "\n");

        // Methods and attributes are compared as multisets: their order does not matter, but a
        // missing or doubled entry does. The fixed part has to match character for character.
        const page_parts written = parts_of(page);
        const page_parts expected = parts_of(read_file(expected_page(class_name + ".orvelref.xml")));
        // Stops if the kept page yields no fixed text, so two empty pages can't pass as equal.
        ASSERT_FALSE(expected.fixed.empty());
        EXPECT_EQ(written.fixed, expected.fixed);
        EXPECT_EQ(written.methods, expected.methods);
        EXPECT_EQ(written.attributes, expected.attributes);
        // The page has to be alone in the folder, so a temporary file left behind fails the test
        // too.
        EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
    }

    // A test may point this elsewhere before it writes. GoogleTest makes a new fixture for each
    // test, so the change does not reach the next one.
    fs::path page_file;
    std::string console;
};

TEST_F(DocGenerateTest, SolokeyPageIsTheKeptPageWhateverTheRegistryOrder) {
    expect_kept_page<zor::solokey>("zor.solokey");
}

// Adds what zor.solokey lacks: a floating-point and an integer attribute, both with numeric
// ranges, and messages that take no value.
TEST_F(DocGenerateTest, VelocurvePageIsTheKeptPageWhateverTheRegistryOrder) {
    expect_kept_page<zor::velocurve>("zor.velocurve");
}

TEST_F(DocGenerateTest, ThePageIsATextFileWithThePlatformsLineEnds) {
#if defined(_WIN32)
    const std::string line_end = "\r\n";
#else
    const std::string line_end = "\n";
#endif
    const std::string text = page_of<zor::solokey>("zor.solokey");
    std::string stored;
    // Rebuilds the bytes expected on disk from the text as read: each '\n' becomes the platform's
    // line end, so "a\nb" is expected as "a\r\nb" on Windows and unchanged elsewhere.
    for (const char c : text)
        stored += c == '\n' ? line_end : std::string(1, c);
    EXPECT_EQ(read_bytes(page_file), stored);
    // A writer that put out "\r\n" itself would leave a '\r' in the text.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(DocGenerateTest, SolokeyPageIsWellFormedXml) {
#if !DOC_XML_PARSER
    GTEST_SKIP() << "this build has no XML parser";
#else
    const parsed_page page{page_of<zor::solokey>("zor.solokey")};
    ASSERT_TRUE(page.well_formed());
    EXPECT_EQ(page.root_name(), "qnwobject");
    EXPECT_EQ(page.root_attribute("name"), "zor.solokey");
    // The two spaces are right: the tags are split at the comma and joined with a comma and a
    // space, and " MIDI" keeps the space it was declared with.
    EXPECT_EQ(page.root_attribute("category"), "tessel,  MIDI");
    // The messages number, list and clear.
    EXPECT_EQ(page.count("method"), 3u);
    EXPECT_EQ(page.count("attribute"), 2u);
    // One entry for the author and one for each of the two tags.
    EXPECT_EQ(page.count("metadata"), 3u);
    EXPECT_EQ(page.count("seealso"), 4u);
    EXPECT_EQ(page.count("objarg"), 0u);
#endif
}

TEST_F(DocGenerateTest, ArgumentsReadOnlyAttributesAndHostOnlyMessages) {
    const std::string page = page_of<plain_probe>("plain.probe");
    const page_parts parts = parts_of(page);

    // The digest is the first sentence without its period, so "How many. Given first." gives "How
    // many". "A label" has no period and serves whole as both digest and description.
    EXPECT_NE(parts.fixed.find("\t<objarglist>\n\n"
                               "\t\t<objarg name='count' optional='0' type='int'>\n"
                               "\t\t\t<digest>How many</digest>\n"
                               "\t\t\t<description>How many. Given first.</description>\n"
                               "\t\t</objarg>\n\n"
                               "\t\t<objarg name='x' optional='1'>\n"
                               "\t\t\t<digest>A label</digest>\n"
                               "\t\t\t<description>A label</description>\n"
                               "\t\t</objarg>\n\n"
                               "\t</objarglist>\n\n\n"),
              std::string::npos)
        << page;
    // Comparing the whole set proves that notify is absent, which a search for bang alone would
    // not. The @state in the description becomes an <at> element in both texts.
    EXPECT_EQ(parts.methods, (std::multiset<std::string>{"\t\t<method name='bang'>\n"
                                                         "\t\t\t<digest>Sends <at>state</at> out</digest>\n"
                                                         "\t\t\t<description>Sends <at>state</at> out.</description>\n"
                                                         "\t\t</method>\n\n"}));
    // An enum attribute is documented as type long with size 1.
    EXPECT_EQ(parts.attributes,
              (std::multiset<std::string>{"\t\t<attribute name='state' get='1' set='0' type='long' size='1' >\n"
                                          "\t\t\t<digest>Read only</digest>\n"
                                          "\t\t\t<description>Read only.</description>\n"
                                          "\t\t</attribute>\n\n"}));
#if DOC_XML_PARSER
    EXPECT_TRUE(parsed_page{page}.well_formed());
#endif
}

TEST_F(DocGenerateTest, ClassTextsLeftOutGiveEmptyElements) {
    const std::string expected_head = "<qnwobject name='plain.probe' category=''>\n\n"
                                      "\t<digest></digest>\n"
                                      "\t<description></description>\n\n\n"
                                      "\t<!--METADATA-->\n\n"
                                      "\t<metadatalist>\n"
                                      "\t\t<metadata name='author'></metadata>\n"
                                      "\t</metadatalist>\n\n\n";
    const std::string expected_tail = "\t<!--RELATED-->\n\n"
                                      "\t<seealsolist>\n"
                                      "\t</seealsolist>\n\n\n"
                                      "</qnwobject>\n";
    // Both probes are written under the same class name, so one expected text serves for texts
    // that are absent and texts that are null.
    for (const std::string& page : {page_of<plain_probe>("plain.probe"), page_of<null_probe>("plain.probe")}) {
        EXPECT_NE(page.find(expected_head), std::string::npos) << page;
        // Has to stop the test here: for a page shorter than the tail the unsigned subtraction
        // below would wrap around and substr would throw.
        ASSERT_GE(page.size(), expected_tail.size());
        EXPECT_EQ(page.substr(page.size() - expected_tail.size()), expected_tail);
    }
}

TEST_F(DocGenerateTest, CategoryKeepsTheTagsAsWrittenWhileTagsAndRelatedNamesAreTrimmed) {
    const std::string page = page_of<spaced_probe>("spaced.probe");
    // " a ,b" is split into " a " and "b" and joined with a comma and a space, which gives " a ,
    // b": the spaces of the items survive here, unlike in the tag entries below.
    EXPECT_NE(page.find("<qnwobject name='spaced.probe' category=' a , b'>\n"), std::string::npos) << page;
    // In the author, & is escaped and #co becomes an <m> element, so markup is applied there as in
    // a description.
    EXPECT_NE(page.find("\t\t<metadata name='author'>Jo &amp; <m>co</m></metadata>\n"
                        "\t\t<metadata name='tag'>a</metadata>\n"
                        "\t\t<metadata name='tag'>b</metadata>\n"
                        "\t</metadatalist>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\t<seealsolist>\n"
                        "\t\t<seealso name='x' />\n"
                        "\t\t<seealso name='' />\n"
                        "\t\t<seealso name='y' />\n"
                        "\t</seealsolist>\n"),
              std::string::npos)
        << page;
#if DOC_XML_PARSER
    EXPECT_TRUE(parsed_page{page}.well_formed());
#endif
}

TEST_F(DocGenerateTest, AnyDescriptionGivesAWellFormedPageThatReadsAsWritten) {
#if !DOC_XML_PARSER
    GTEST_SKIP() << "this build has no XML parser";
#else
    struct hostile_text {
        std::string declared;
        std::string description; // as a reader of the page reads it, markup taken as text
        std::string digest;
    };
    // Long enough to put the markup or the escaped & of the last two cases where the digest is
    // cut. With no period to end it earlier, the digest has to stop before the tag or entity,
    // after 251 and 252 characters, and not split it.
    const std::string a250(250, 'a');
    // U+FFFD in UTF-8, which stands in for each byte a page cannot hold. In "\x01 broken \xFF\xC3
    // end" that makes three: a control character XML 1.0 forbids, a byte that never occurs in
    // UTF-8, and a lead byte with nothing to follow it.
    const std::string replaced = "\xEF\xBF\xBD";
    // The signs @, # and [ ] are markup and vanish for a reader; everything else has to come back
    // as declared, even "&amp;", whose & must be escaped once more. The period inside zor.solokey
    // does not end the digest.
    const hostile_text cases[] = {
        {"Moved by @semitones.", "Moved by semitones.", "Moved by semitones"},
        {"Sends #bang, then @state; see [zor.solokey].", "Sends bang, then state; see zor.solokey.",
         "Sends bang, then state; see zor.solokey"},
        {"a<b, c>d & R&B &amp; 'q' \"qq\"", "a<b, c>d & R&B &amp; 'q' \"qq\"", "a<b, c>d & R&B &amp; 'q' \"qq\""},
        {"</description></qnwobject><x y='1'>", "</description></qnwobject><x y='1'>",
         "</description></qnwobject><x y='1'>"},
        {"<![CDATA[ ]]> <!-- --> <?pi x?>", "<![CDATA[ ]]> <!-- --> <?pi x?>", "<![CDATA[ ]]> <!-- --> <?pi x?>"},
        {"\x01 broken \xFF\xC3 end", replaced + " broken " + replaced + replaced + " end",
         replaced + " broken " + replaced + replaced + " end"},
        {a250 + " @semitones, more", a250 + " semitones, more", a250 + " "},
        {a250 + "  & more", a250 + "  & more", a250 + "  "},
    };
    for (const hostile_text& c : cases) {
        SCOPED_TRACE(c.declared);
        // Has to come before the page is made, since the prototype copies its names and
        // descriptions from the static text while it is built.
        hostile_probe::declare(c.declared);
        const parsed_page page{page_of<hostile_probe>("hostile.probe")};
        ASSERT_TRUE(page.well_formed());
        // Four of each: the class, its argument, its message and its attribute.
        EXPECT_EQ(page.texts("description"), std::vector<std::string>(4, c.description));
        EXPECT_EQ(page.texts("digest"), std::vector<std::string>(4, c.digest));
        // Only the first entry is compared, because the tags after it are split at the commas some
        // of these texts contain.
        EXPECT_EQ(page.texts("metadata").front(), c.description) << "the author";
    }
#endif
}

TEST_F(DocGenerateTest, AnyNameOrTagGivesAWellFormedPageThatReadsAsWritten) {
#if !DOC_XML_PARSER
    GTEST_SKIP() << "this build has no XML parser";
#else
    struct hostile_name {
        std::string declared;
        std::string read; // as a reader of the page reads it
    };
    const std::string replaced = "\xEF\xBF\xBD";
    const hostile_name cases[] = {
        {"it's", "it's"},
        {"<a&b>", "<a&b>"},
        {"x'/><y z='", "x'/><y z='"},
        {"\x01\xFF", replaced + replaced},
    };
    for (const hostile_name& c : cases) {
        SCOPED_TRACE(c.declared);
        hostile_probe::declare(c.declared);
        // The declared text serves as the class name too, so it also ends up in the root element's
        // quoted name.
        const parsed_page page{page_of<hostile_probe>(c.declared)};
        ASSERT_TRUE(page.well_formed());
        EXPECT_EQ(page.root_attribute("name"), c.read);
        EXPECT_EQ(page.root_attribute("category"), c.read);
        // None of these names has a comma, so the tags stay a single entry.
        EXPECT_EQ(page.texts("metadata"), (std::vector<std::string>{c.read, c.read})) << "the author and the tag";
        for (const char* element : {"objarg", "method", "attribute", "seealso"})
            EXPECT_EQ(page.count(element), 1u) << element;
        // If the quote in "x'/><y z='" were not escaped, it would end the attribute and start an
        // element y.
        EXPECT_EQ(page.count("y"), 0u);
    }
#endif
}

TEST_F(DocGenerateTest, AnUnopenablePageIsAnErrorAfterTheConsoleLine) {
    // The folder is missing, and the writer has to report that and not create it, as the last
    // check shows.
    page_file = scratch / "absent" / "page.orvelref.xml";
    EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), "failed to open file stream for refpage");
    EXPECT_EQ(console, "Updating Reference Page for class zor.solokey\n");
    EXPECT_FALSE(fs::exists(scratch / "absent"));
}

TEST_F(DocGenerateTest, APageThatIsAFolderCannotBeOpened) {
    // Makes page_file itself a folder with something in it, so that removing or replacing it would
    // show.
    fs::create_directories(page_file / "inside");
    EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), "failed to open file stream for refpage");
    EXPECT_TRUE(fs::is_directory(page_file / "inside"));
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
}

TEST_F(DocGenerateTest, APageThatIsALoopOfLinksCannotBeOpened) {
#if defined(_WIN32)
    GTEST_SKIP() << "making symbolic links takes rights a Windows user may not have";
#else
    // The two links point at each other, so following them never reaches a file. The writer has to
    // give up with an error and leave both in place.
    fs::create_symlink("other.orvelref.xml", page_file);
    fs::create_symlink("page.orvelref.xml", scratch / "other.orvelref.xml");
    EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), "failed to open file stream for refpage");
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"other.orvelref.xml", "page.orvelref.xml"}));
#endif
}

TEST_F(DocGenerateTest, APageTheUserMayNotWriteIsReportedAndKeptAsItIs) {
    struct protected_page {
        const char* setup;
        bool through_link; // the page is a link to the protected file in a folder of its own
        fs::perms file;
        fs::perms folder; // of the protected file
    };
    // In the first two cases the folder would let a new file be renamed over the old one, since
    // POSIX asks for rights on the folder and not on the file; the writer has to respect the
    // file's own mode. In the third the file is writable, but no temporary file can be made beside
    // it.
    const protected_page cases[] = {
        {"a read-only page", false, fs::perms{0444}, fs::perms{0755}},
        {"a read-only file behind a linked page", true, fs::perms{0444}, fs::perms{0755}},
        {"a page in a folder that cannot take the temporary file", false, fs::perms{0644}, fs::perms{0555}},
    };
    int case_number = 0;
    for (const protected_page& c : cases) {
        SCOPED_TRACE(c.setup);
#if defined(_WIN32)
        // On Windows this leaves only the first case.
        if (c.through_link || c.folder != fs::perms{0755})
            continue; // no links without rights, and a folder's read-only flag guards nothing there
#endif
        // Each case gets a folder of its own, so the rights taken away in one do not hinder the
        // next.
        const fs::path folder = scratch / ("case" + std::to_string(++case_number));
        const fs::path target_folder = c.through_link ? folder / "elsewhere" : folder;
        const fs::path target = target_folder / (c.through_link ? "real.xml" : "page.orvelref.xml");
        page_file = folder / "page.orvelref.xml";
        fs::create_directories(target_folder);
        write_file(target, "previous page");
        if (c.through_link)
            fs::create_symlink(target, page_file);
        // The rights go last, once the file and the link exist: a folder with mode 0555 takes no
        // new entries.
        fs::permissions(target, c.file);
        fs::permissions(target_folder, c.folder);

        EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), "failed to open file stream for refpage");
        EXPECT_EQ(console, "Updating Reference Page for class zor.solokey\n");
        EXPECT_EQ(read_bytes(target), "previous page");
        EXPECT_EQ(fs::status(target).permissions(), c.file);
        // Looks in the folder of the real file, where a temporary file would be left if the page
        // is a link.
        EXPECT_EQ(names_in(target_folder), (std::set<std::string>{target.filename().string()}));
        if (c.through_link) {
            EXPECT_EQ(fs::read_symlink(page_file), target);
        }
        // Gives the rights back so the folders can be removed again; 0555 becomes 0755.
        fs::permissions(target_folder, fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add); // Windows removes no read-only file
    }
}

TEST_F(DocGenerateTest, ALinkedPageIsReplacedThroughTheLinkWhichStays) {
#if defined(_WIN32)
    GTEST_SKIP() << "making symbolic links takes rights a Windows user may not have";
#else
    struct linked_page {
        const char* setup;
        fs::path link;        // what the page links to
        fs::path second_link; // what `link` in turn links to, if it is a link too
        bool target_exists;
    };
    // An empty first link stands for the absolute path of the target, which is only known once the
    // case has its folder.
    const linked_page cases[] = {
        {"an absolute link", "", "", true},
        {"a relative link", "../elsewhere/real.xml", "", true},
        {"a link to a link", "hop.xml", "../elsewhere/real.xml", true},
        {"a link to a file still missing", "../elsewhere/real.xml", "", false},
    };
    int case_number = 0;
    for (const linked_page& c : cases) {
        SCOPED_TRACE(c.setup);
        // The page lies in case1/docs and its target in case1/elsewhere, so
        // "../elsewhere/real.xml" leads from one to the other.
        const fs::path folder = scratch / ("case" + std::to_string(++case_number)) / "docs";
        const fs::path target = folder.parent_path() / "elsewhere" / "real.xml";
        fs::create_directories(folder);
        fs::create_directories(target.parent_path());
        page_file = folder / "page.orvelref.xml";
        if (c.target_exists)
            write_file(target, "previous page");
        const fs::path link = c.link.empty() ? target : c.link;
        fs::create_symlink(link, page_file);
        // Completes the chain page, hop.xml, real.xml. The page's link could be made first because
        // a symbolic link may point at something that does not exist yet.
        if (!c.second_link.empty())
            fs::create_symlink(c.second_link, folder / c.link);

        EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), "");
        // A rename onto the page's own path would have put a plain file where the link was.
        EXPECT_EQ(fs::read_symlink(page_file), link);
        if (!c.second_link.empty()) {
            EXPECT_EQ(fs::read_symlink(folder / c.link), c.second_link);
        }
        EXPECT_EQ(parts_of(read_file(target)).fixed,
                  parts_of(read_file(expected_page("zor.solokey.orvelref.xml"))).fixed);
        // The new page has to be the only file beside the target, also when the target did not
        // exist before.
        EXPECT_EQ(names_in(target.parent_path()), (std::set<std::string>{"real.xml"}));
        // The page's link alone, or with hop.xml as the second entry.
        EXPECT_EQ(names_in(folder).size(), c.second_link.empty() ? 1u : 2u);
    }
#endif
}

TEST_F(DocGenerateTest, ADeviceBehindALinkIsWrittenStraightIntoAndStaysADevice) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no device files to link to";
#else
    struct device_page {
        const char* device;
        std::string error;
    };
    // /dev/null accepts everything. /dev/full can be opened but refuses each write as if the disk
    // were full, hence the error about writing and not the one about opening.
    const device_page cases[] = {
        {"/dev/null", ""},
        {"/dev/full", "failed to write refpage"},
    };
    for (const device_page& c : cases) {
        SCOPED_TRACE(c.device);
        // Removes the link of the previous pass, not the device behind it; on the first pass there
        // is nothing to remove and that is no error.
        fs::remove(page_file);
        fs::create_symlink(c.device, page_file);
        EXPECT_EQ(write_page<zor::solokey>("zor.solokey"), c.error);
        EXPECT_EQ(fs::read_symlink(page_file), c.device);
        // Replacing the target by a rename, as suits an ordinary file, would have put a regular
        // file in the device's place.
        EXPECT_TRUE(fs::is_character_file(c.device));
        EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
    }
#endif
}

TEST_F(DocGenerateTest, AFullDiskLeavesThePreviousPageAndNoTemporaryFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on the size of a process's files";
#else
    write_file(page_file, "previous page");
    std::string error;
    {
        // Lives only in this block, so that the limit covers the write and not the checks after
        // it.
        const file_size_limit full{512}; // less than a page
        error = write_page<zor::solokey>("zor.solokey");
    }
    EXPECT_EQ(error, "failed to write refpage");
    // The old text survives only if the new page is completed somewhere else before it takes the
    // old one's place.
    EXPECT_EQ(read_file(page_file), "previous page");
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
#endif
}

TEST_F(DocGenerateTest, AFileWhereEarlierVersionsWroteFirstDoesNotStandInTheWay) {
    // A writer that used this name for its temporary file would overwrite it or rename it away;
    // the 10000 characters must come back unchanged.
    write_file(page_file.string() + ".tmp", std::string(10000, 'x'));
    const page_parts written = parts_of(page_of<zor::solokey>("zor.solokey"));
    EXPECT_EQ(written.fixed, parts_of(read_file(expected_page("zor.solokey.orvelref.xml"))).fixed);
    EXPECT_EQ(read_file(page_file.string() + ".tmp"), std::string(10000, 'x'));
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml", "page.orvelref.xml.tmp"}));
}

} // namespace
} // namespace qnw::kelm::testing
