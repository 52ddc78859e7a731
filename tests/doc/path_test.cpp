// Paths on the stand-in host's real file system: what a search finds, creating folders,
// modification dates, the conversion to text, and every failure text.

#include "doc_test_support.h"

#include "kelm/doc/path.h"
#include "write_time.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace qnw::kelm::testing {
namespace {

using kind = path::filetype;
using namespace std::chrono_literals;

// The text of the runtime error that `action` throws; the empty text when it throws none.
std::string error_of(const std::function<void()>& action) {
    // Only a runtime error is turned into text; an exception of another type passes through and
    // fails the test. The text is copied into the returned string before the exception object goes
    // away.
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// A modification time well in the past, so that nothing the test does touches it.
fs::file_time_type an_hour_ago() {
    return fs::file_time_type::clock::now() - 1h;
}

using PathTest = doc_test;

TEST_F(PathTest, DefaultNamesNothing) {
    const path nothing;
    EXPECT_EQ(nothing.id, 0);
    EXPECT_STREQ(nothing.name, "");
    EXPECT_EQ(nothing.type, 0u);
    EXPECT_FALSE(nothing.is_folder);
}

TEST_F(PathTest, FindsAFileAsItsFolderAndItsName) {
    const fs::path file = scratch / "page.xml";
    write_file(file, "x");
    const path found{file.string(), kind::any, false};
    // A found file is split in two: the id stands for the folder that holds it and the name for
    // its last component. The conversion to text joins them again, with forward slashes on every
    // platform.
    EXPECT_EQ(orvel_host::folder_of(found.id), scratch.generic_string());
    EXPECT_STREQ(found.name, "page.xml");
    EXPECT_FALSE(found.is_folder);
    EXPECT_EQ(std::string(found), file.generic_string());
}

TEST_F(PathTest, FindsAFolderByItsOwnId) {
    const path found{scratch.string(), kind::folder, false};
    // Unlike a file, a folder is not split into parent and name: the id is its own and the name
    // stays empty.
    EXPECT_EQ(orvel_host::folder_of(found.id), scratch.generic_string());
    EXPECT_STREQ(found.name, "");
    EXPECT_TRUE(found.is_folder);
    EXPECT_EQ(std::string(found), scratch.generic_string());
}

TEST_F(PathTest, FindsAPluginFileByClassNameOnlyAsAnExternal) {
    const fs::path externals = scratch / "externals";
    fs::create_directories(externals);
    const fs::path plugin = externals / ("zor.solokey" + orvel_host::plugin_extension());
    write_file(plugin, "plug-in");
    orvel_host::add_search_folder(externals.string());

    const path found{"zor.solokey", kind::external, false};
    // The search is given the bare class name, and the name that comes back includes the plug-in
    // extension.
    EXPECT_EQ(found.name, "zor.solokey" + orvel_host::plugin_extension());
    EXPECT_NE(found.type, 0u);
    EXPECT_EQ(std::string(found), plugin.generic_string());
    // With kind::any the extension is not tried, so the same bare name finds nothing although the
    // plug-in file is still in the search folder.
    EXPECT_EQ(error_of([] { path{"zor.solokey", kind::any, false}; }), "file not found");
}

TEST_F(PathTest, ReportsEachFailureWithItsText) {
    struct failing {
        std::string name;
        kind type;
        bool create;
        std::string error;
    };
    const std::string missing = (scratch / "missing").string();
    // Creation is tried only for the folder kind, and only one level deep: absent/docs fails
    // because absent does not exist. A name without any separator has no parent to create the
    // folder in, which has a text of its own. With a trailing slash, missing/ fails at creation as
    // well.
    const failing cases[] = {
        {missing, kind::any, false, "file not found"},
        {missing, kind::folder, false, "file not found"},
        {"zor.missing", kind::external, false, "file not found"},
        {missing, kind::any, true, "can only create folders, not files"},
        {missing, kind::external, true, "can only create folders, not files"},
        {"folder-without-parent", kind::folder, true, "no folder name provided"},
        {(scratch / "absent" / "docs").string(), kind::folder, true, "error trying to create folder"},
        {missing + "/", kind::folder, true, "error trying to create folder"},
    };
    for (const failing& c : cases)
        EXPECT_EQ(error_of([&] { path{c.name, c.type, c.create}; }), c.error) << c.name;
    // A failed creation must not leave a parent folder behind either.
    EXPECT_FALSE(fs::exists(scratch / "missing"));
    EXPECT_FALSE(fs::exists(scratch / "absent"));
}

TEST_F(PathTest, FindsAnyKindThatExistsEvenWhenAskedToCreate) {
    write_file(scratch / "file", "x");
    // The search comes before the refusal to create files, so asking to create is harmless when
    // the file exists. The same arguments with a missing file give the error in the table above.
    EXPECT_STREQ(path((scratch / "file").string(), kind::any, true).name, "file");
}

TEST_F(PathTest, CreatesAMissingFolderAndNamesItByItsId) {
    const fs::path docs = scratch / "docs";
    const path created{docs.string(), kind::folder, true};
    EXPECT_TRUE(fs::is_directory(docs));
    EXPECT_EQ(orvel_host::folder_of(created.id), docs.generic_string());
    EXPECT_STREQ(created.name, "");
    EXPECT_TRUE(created.is_folder);
    EXPECT_EQ(std::string(created), docs.generic_string());
    EXPECT_GT(created.date_modified(), 0u);

    // Asking a second time finds the existing folder and answers the same id instead of failing.
    EXPECT_EQ(path(docs.string(), kind::folder, true).id, created.id);
}

TEST_F(PathTest, FolderCreationFailsWhenTheHostCannotResolveOrCreate) {
    // One fault stops the parent path from being resolved to an id, the other stops the creation
    // itself; a caller sees the same text for both.
    for (const auto fault : {orvel_host::path_fault::path_frompathname, orvel_host::path_fault::path_createfolder}) {
        orvel_host::set_path_fault(fault, true);
        EXPECT_EQ(error_of([&] {
                      path{(scratch / "docs").string(), kind::folder, true};
                  }),
                  "error trying to create folder");
        orvel_host::set_path_fault(fault, false);
    }
    EXPECT_FALSE(fs::exists(scratch / "docs"));
}

TEST_F(PathTest, DatesOfFilesAndFoldersFollowTheirModificationTimes) {
    const fs::path older = scratch / "older";
    const fs::path newer = scratch / "newer";
    const fs::path folder = scratch / "folder";
    write_file(older, "x");
    write_file(newer, "x");
    fs::create_directory(folder);
    // Times are set once all three exist, since writing would date the files now. The newer file
    // and the folder get the same offset because their dates come from different host calls and
    // are compared with each other.
    zor::testing::set_write_time(older, an_hour_ago());
    zor::testing::set_write_time(newer, an_hour_ago() + 10s);
    zor::testing::set_write_time(folder, an_hour_ago() + 10s);

    const path::date older_date = path(older.string(), kind::any, false).date_modified();
    const path::date newer_date = path(newer.string(), kind::any, false).date_modified();
    EXPECT_EQ(newer_date - older_date, 10u);
    EXPECT_EQ(path(folder.string(), kind::folder, false).date_modified(), newer_date);
}

TEST_F(PathTest, DateFailuresAreReported) {
    const fs::path file = scratch / "file";
    write_file(file, "x");
    // Both paths are found before any fault is set, so what fails below is the reading of the date
    // and not the search.
    const path found_file{file.string(), kind::any, false};
    const path found_folder{scratch.string(), kind::folder, false};

    orvel_host::set_path_fault(orvel_host::path_fault::path_getfilemoddate, true);
    EXPECT_EQ(error_of([&] { found_file.date_modified(); }), "failed to get date modified");
    // This fault reaches files only, and the next one folders only, which shows that
    // date_modified() picks its host call by the kind of path.
    EXPECT_NO_THROW(found_folder.date_modified());
    orvel_host::set_path_fault(orvel_host::path_fault::path_getfilemoddate, false);

    orvel_host::set_path_fault(orvel_host::path_fault::path_getmoddate, true);
    EXPECT_EQ(error_of([&] { found_folder.date_modified(); }), "failed to get date modified");
    EXPECT_NO_THROW(found_file.date_modified());
    orvel_host::set_path_fault(orvel_host::path_fault::path_getmoddate, false);

    // A time before the epoch is no date the host can tell.
    const auto unix_now = std::chrono::system_clock::now().time_since_epoch();
    // The path was found before this change and has already answered a date, so the failure below
    // also shows that the date is read anew on each call.
    zor::testing::set_write_time(file, fs::file_time_type::clock::now() - unix_now - 100s);
    EXPECT_EQ(error_of([&] { found_file.date_modified(); }), "failed to get date modified");
}

TEST_F(PathTest, ConversionGivesTheEmptyTextWhenTheHostCannotConvert) {
    const path found{scratch.string(), kind::folder, false};
    // A failed conversion does not throw, so a caller has to check for the empty text.
    orvel_host::set_path_fault(orvel_host::path_fault::path_toabsolutesystempath, true);
    EXPECT_EQ(std::string(found), "");
}

TEST_F(PathTest, ALongNameIsCutTo2047Characters) {
    std::string file = scratch.string();
    // Builds a path of exactly 2047 characters without an overlong component. From a 40-character
    // scratch folder, nine folders of 201 characters each give 1849, and the file name takes the
    // remaining 197 after its slash. The loop's bound keeps that last name between 20 and 220
    // characters.
    while (file.size() + 201 < 2027)
        file += "/" + std::string(200, 'd');
    fs::create_directories(file);
    file += "/" + std::string(2047 - file.size() - 1, 'f');
    write_file(file, "x");
    ASSERT_EQ(file.size(), 2047u);

    // The request is 1001 characters longer than the file's path. Cut at 2047 it names exactly the
    // file; a cut one character earlier would name a file that does not exist.
    const path found{file + "/" + std::string(1000, 'x'), kind::any, false};
    EXPECT_EQ(std::string(found), fs::path(file).generic_string());
}

} // namespace
} // namespace qnw::kelm::testing
