// Bringing the page up to date against a plug-in file on the real file system: when it is
// written, where, and what every failure says on standard error.

#include "doc_test_support.h"
#include "kelm_objects.h"

#include "solokey.h"

#include "kelm/doc/doc_update.h"
#include "write_time.h"

#include <chrono>
#include <set>
#include <string>

namespace qnw::kelm::testing {
namespace {

using namespace std::chrono_literals;

// Runs doc_update for zor.solokey against a scratch package and checks the page on disk together
// with both output streams. The fixture lays out a plug-in file dated an hour ago; a case then
// arranges the docs folder, a host fault or a file size limit, calls update() and compares. The
// page's date against the plug-in file's decides whether anything is written. This console text
// appears once a write is decided on, so it also precedes a failure to open or write the page,
// while the host failures come before it.
const std::string console_line = "Updating Reference Page for class zor.solokey\n";

// A package <scratch>/pkg with the plug-in file in externals/, dated an hour ago, found by
// the host's search.
class DocUpdateTest : public doc_test {
protected:
    // The base set-up goes first because every path here is built on scratch. The docs folder is
    // only named, not made, so a test starts without one.
    void SetUp() override {
        doc_test::SetUp();
        const fs::path externals = scratch / "pkg" / "externals";
        fs::create_directories(externals);
        const fs::path plugin_file = externals / ("zor.solokey" + orvel_host::plugin_extension());
        write_file(plugin_file, "plug-in");
        // Set after the write, which would otherwise leave the file dated now.
        zor::testing::set_write_time(plugin_file, plugin_time);
        orvel_host::add_search_folder(externals.string());
        docs = scratch / "pkg" / "docs";
        page = docs / "zor.solokey.orvelref.xml";
    }

    struct streams {
        std::string out;
        std::string err;
    };

    // The update for zor.solokey's prototype, as registration runs it; answers what it wrote
    // to standard output and standard error.
    streams update() {
        const prototype<zor::solokey> instance;
        std::string class_name = "zor.solokey";
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        doc_update<zor::solokey>(*instance, class_name, "solokey");
        streams said;
        // Both captures must end before the next update(), since GoogleTest allows one capture per
        // stream at a time.
        said.err = ::testing::internal::GetCapturedStderr();
        said.out = ::testing::internal::GetCapturedStdout();
        return said;
    }

    // A page already in the docs folder, longer than a real one, dated `time`.
    void existing_page(fs::file_time_type time) {
        fs::create_directories(docs);
        write_file(page, old_page);
        zor::testing::set_write_time(page, time);
    }

    static void expect_written(const fs::path& file) {
        const page_parts written = parts_of(read_file(file));
        const page_parts expected = parts_of(read_file(expected_page("zor.solokey.orvelref.xml")));
        EXPECT_EQ(written.fixed, expected.fixed);
        EXPECT_EQ(written.methods, expected.methods);
        EXPECT_EQ(written.attributes, expected.attributes);
    }

    // An hour of room lets a test date a page ten seconds newer than the plug-in file and still
    // keep both dates in the past.
    const fs::file_time_type plugin_time = fs::file_time_type::clock::now() - 1h;
    // The length shows up a rewrite that does not replace the whole file: leftover letters would
    // follow the new page and break the comparison in expect_written().
    const std::string old_page = std::string(10000, 'o');
    fs::path docs;
    fs::path page;
};

TEST_F(DocUpdateTest, AMissingPageIsWrittenInANewDocsFolderBesideThePluginFolder) {
    const streams said = update();
    EXPECT_EQ(said.out, console_line);
    EXPECT_EQ(said.err, "");
    EXPECT_TRUE(fs::is_directory(docs));
    expect_written(page);
    // The page is alone in the folder, so no temporary file outlives the update.
    EXPECT_EQ(names_in(docs), (std::set<std::string>{page.filename().string()}));

    // Written now, the page is newer than the plug-in file: the next registration keeps it.
    const streams again = update();
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
}

TEST_F(DocUpdateTest, AnExistingPageIsRewrittenOnlyWhenStrictlyOlderThanThePluginFile) {
    struct decision {
        const char* page_age;
        fs::file_time_type page_time;
        bool rewritten;
    };
    const decision cases[] = {
        {"as old", plugin_time, false},
        {"older", plugin_time - 10s, true},
        {"newer", plugin_time + 10s, false},
    };
    for (const decision& c : cases) {
        SCOPED_TRACE(c.page_age);
        // Laid down afresh for each case, since a rewrite replaces both the text and the date that
        // the next case relies on.
        existing_page(c.page_time);
        const streams said = update();
        EXPECT_EQ(said.err, "");
        if (c.rewritten) {
            EXPECT_EQ(said.out, console_line);
            expect_written(page);
        } else {
            EXPECT_EQ(said.out, "");
            EXPECT_EQ(read_file(page), old_page);
        }
    }
}

TEST_F(DocUpdateTest, APageWhoseDateCannotBeReadIsRewritten) {
    const auto unix_now = std::chrono::system_clock::now().time_since_epoch();
    // The current time less the time since 1970 is the epoch on the file clock; another 100
    // seconds back lies before it, where the host gives no date.
    existing_page(fs::file_time_type::clock::now() - unix_now - 100s); // before the epoch
    EXPECT_EQ(update().out, console_line);
    expect_written(page);
}

TEST_F(DocUpdateTest, EachHostFailureIsReportedAndWritesNothing) {
    struct failure {
        orvel_host::path_fault fault;
        std::string error;
    };
    // The third fault makes the plug-in path convert to the empty text, hence the complaint about
    // a parent folder. The last two strike at resolving and at creating the docs folder and share
    // one text.
    const failure cases[] = {
        {orvel_host::path_fault::locatefile_extended, "file not found"},
        {orvel_host::path_fault::path_getfilemoddate, "failed to get date modified"},
        {orvel_host::path_fault::path_toabsolutesystempath, "plug-in path has no parent folder"},
        {orvel_host::path_fault::path_frompathname, "error trying to create folder"},
        {orvel_host::path_fault::path_createfolder, "error trying to create folder"},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.error);
        orvel_host::set_path_fault(c.fault, true);
        const streams said = update();
        // Cleared before the checks, so that the next case meets its own fault alone.
        orvel_host::set_path_fault(c.fault, false);
        EXPECT_EQ(said.err, "DOC UPDATE ERROR: " + c.error + "\n");
        EXPECT_EQ(said.out, "");
        EXPECT_FALSE(fs::exists(docs));
    }
}

TEST_F(DocUpdateTest, NoPluginFileUnderTheClassName) {
    // Here the host's search really runs and finds nothing, whereas the locatefile_extended fault
    // forces that result.
    fs::remove(scratch / "pkg" / "externals" / ("zor.solokey" + orvel_host::plugin_extension()));
    const streams said = update();
    EXPECT_EQ(said.err, "DOC UPDATE ERROR: file not found\n");
    EXPECT_FALSE(fs::exists(docs));
}

TEST_F(DocUpdateTest, AReadOnlyPageIsReportedAfterTheConsoleLineAndKept) {
    // The page must be older than the plug-in file, or the update would keep it without trying to
    // open it.
    existing_page(plugin_time - 10s);
    fs::permissions(page, fs::perms{0444});
    const streams said = update();
    EXPECT_EQ(said.out, console_line);
    EXPECT_EQ(said.err, "DOC UPDATE ERROR: failed to open file stream for refpage\n");
    EXPECT_EQ(read_file(page), old_page);
    EXPECT_EQ(names_in(docs), (std::set<std::string>{page.filename().string()}));
}

TEST_F(DocUpdateTest, AFullDiskIsReportedAndLeavesNoPage) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on the size of a process's files";
#else
    fs::create_directories(docs);
    streams said;
    {
        // The limit lasts as long as this object, so the block ends it before the checks and
        // before the second update.
        const file_size_limit full{512}; // less than a page
        said = update();
    }
    EXPECT_EQ(said.out, console_line);
    EXPECT_EQ(said.err, "DOC UPDATE ERROR: failed to write refpage\n");
    EXPECT_TRUE(names_in(docs).empty());

    // Nothing stands in the way of the next registration.
    EXPECT_EQ(update().err, "");
    expect_written(page);
#endif
}

} // namespace
} // namespace qnw::kelm::testing
