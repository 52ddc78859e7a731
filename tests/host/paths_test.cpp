/*
 * Runs the host's path functions against real files in a temporary folder made for each Paths
 * test, and checks results, output buffers and what failures leave behind. A folder becomes a
 * short id through id_of or locate, and an id with a file name becomes text again through
 * absolute_path or paths::folder_of, so most lookups are checked by a round trip. Search folders,
 * ids and faults are shared by the whole process, so the fixture calls paths::reset() before and
 * after each test, and an id must be fetched again after a reset. Output buffers start with known
 * contents, which shows whether a call wrote to them.
 */
#include "paths.h"
#include "write_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace paths = orvel_host::paths;
using qnw::orvel::max_path_chars;
using qnw::orvel::t_fourcc;
using qnw::orvel::t_ptr_uint;

// Fills the whole buffer before the text goes in, so the bytes behind the capacity still hold it
// unless a call wrote there.
constexpr char guard_byte = '\x5a';
// Size of the file-name buffer handed to path_frompathname; one test passes a 600-character name
// to exceed it.
constexpr std::size_t file_name_chars = 512;

// A caller's buffer of `capacity` characters followed by a guard region the host must not touch.
template <std::size_t capacity>
struct guarded_buffer {
    // The first `capacity` characters belong to the host, the 256 after them are the guard.
    std::array<char, capacity + 256> bytes;

    // The text needs room for its terminator, so a capacity of 512 takes at most 511 characters.
    // Longer text is reported as a test failure and then cut, which keeps the copy and the
    // terminator inside the host's part.
    explicit guarded_buffer(const std::string& text = "") {
        EXPECT_LT(text.size(), capacity);
        const std::size_t length = std::min(text.size(), capacity - 1);
        bytes.fill(guard_byte);
        std::memcpy(bytes.data(), text.data(), length);
        bytes[length] = '\0';
    }
    char* data() { return bytes.data(); }
    // Stops at the first NUL or at the capacity, so a result left without a terminator comes back
    // as a full-length string and the read never enters the guard.
    std::string text() const {
        return std::string(bytes.data(), std::find(bytes.data(), bytes.data() + capacity, '\0'));
    }
    bool guard_intact() const {
        return std::all_of(bytes.begin() + capacity, bytes.end(), [](char c) { return c == guard_byte; });
    }
};

using path_buffer = guarded_buffer<max_path_chars>;

// What one locatefile_extended call returned and left in its output arguments: result is 0 when
// something was found and 1 when not.
struct lookup {
    short result;
    short id;
    t_fourcc type;
    std::string name;
};

// Looks a name up through one buffer that is both input and output: the requested name goes in
// and, on success, the found file's own name comes back, empty when the match is a folder. An
// empty type list means no filter.
lookup locate(const std::string& name, const std::vector<t_fourcc>& types = {}) {
    path_buffer buffer(name);
    // Start values that no successful lookup here produces, so a failed call can be shown to have
    // left id and type alone.
    lookup found{0, -1, 0xffffffff, ""};
    found.result = qnw::orvel::locatefile_extended(buffer.data(), &found.id, &found.type, types.data(),
                                                   static_cast<short>(types.size()));
    found.name = buffer.text();
    EXPECT_TRUE(buffer.guard_intact()) << name;
    return found;
}

// Turns an id and a name into a full path; an empty name gives the folder itself.
std::string absolute_path(short id, const std::string& name) {
    path_buffer out("untouched");
    EXPECT_EQ(qnw::orvel::path_toabsolutesystempath(id, name.c_str(), out.data()), 0) << name;
    return out.text();
}

// Gives the id the host keeps for an existing folder, registering it if needed. Pass a folder: for
// a file the call would give the id of its parent. After a failure the result is still 0, which
// the failure tests use as an id that names nothing.
short id_of(const fs::path& folder) {
    short id = 0;
    std::array<char, file_name_chars> file_name{};
    EXPECT_EQ(qnw::orvel::path_frompathname(folder.string().c_str(), &id, file_name.data()), 0) << folder;
    return id;
}

// Forward slashes on every platform, the form in which the host returns its paths.
std::string text_of(const fs::path& p) {
    return p.generic_string();
}

// The extension is appended, not substituted: class names contain dots, and replacing the part
// after the last one would turn "zor.solokey" into "zor" plus the extension.
std::string plugin_name(const std::string& class_name) {
    return class_name + paths::plugin_extension();
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        paths::reset();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The clock value keeps folders of separate runs of the same test apart, so leftovers of
        // one run are not found by another.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // Normalised because the tests compare its text directly with the normalised paths the
        // host returns.
        root_ = (fs::temp_directory_path() / ("orvel_paths_" + std::string(test->name()) + "_" + std::to_string(stamp)))
                    .lexically_normal();
        fs::create_directories(root_);
    }

    void TearDown() override {
        paths::reset();
        // With an error code remove_all reports a failed clean-up here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path folder(const std::string& relative) const {
        fs::create_directories(root_ / relative);
        return root_ / relative;
    }

    // Creates the parent folders first, since opening a stream does not. The temporary stream
    // closes at the end of its statement, so the file is complete on disk when the path is
    // returned.
    fs::path file(const std::string& relative) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
        return root_ / relative;
    }

    fs::path root_;
};

TEST_F(Paths, SearchFoldersAreSearchedInOrder) {
    const t_fourcc plugin = paths::plugin_file_type();
    for (const char* item : {"a/shared.txt", "b/shared.txt", "b/only_b.txt", "a/sub/inner.txt", "a/zor.solokey"})
        file(item);
    file("b/" + plugin_name("zor.solokey"));
    file("a/" + plugin_name("both"));
    file("a/both");
    folder("b/sub");
    // The trailing slash on b is dropped, and "b/../a" normalises to a, which is already listed,
    // so three calls leave two search folders in the order they were added.
    paths::add_search_folder(text_of(root_ / "a"));
    paths::add_search_folder(text_of(root_ / "b") + "/");
    paths::add_search_folder(text_of(root_ / "b" / ".." / "a")); // searched already
    EXPECT_EQ(paths::search_folders(), (std::vector<std::string>{text_of(root_ / "a"), text_of(root_ / "b")}));

    struct found_case {
        std::string name;
        std::vector<t_fourcc> types;
        fs::path expected_path;
        std::string expected_name;
        t_fourcc expected_type;
    };
    // "shared.txt" exists in both folders and must come from a, the first searched. "sub" matches
    // a folder: the id is then that of the folder itself and the name is empty.
    const found_case cases[] = {
        {"shared.txt", {}, root_ / "a/shared.txt", "shared.txt", 0},
        {"only_b.txt", {}, root_ / "b/only_b.txt", "only_b.txt", 0},
        {"sub", {}, root_ / "a/sub", "", 0},
        {"sub/inner.txt", {}, root_ / "a/sub/inner.txt", "inner.txt", 0},
        // Without a filter the plain name is the file; with the plug-in filter it is skipped.
        {"zor.solokey", {}, root_ / "a/zor.solokey", "zor.solokey", 0},
        {"zor.solokey", {plugin}, root_ / "b" / plugin_name("zor.solokey"), plugin_name("zor.solokey"), plugin},
        {plugin_name("zor.solokey"),
         {plugin},
         root_ / "b" / plugin_name("zor.solokey"),
         plugin_name("zor.solokey"),
         plugin},
        // The plug-in file comes first even where the filter would admit the plain name too.
        {"both", {0, plugin}, root_ / "a" / plugin_name("both"), plugin_name("both"), plugin},
    };
    for (const found_case& c : cases) {
        const lookup found = locate(c.name, c.types);
        // Stops the test on a failed lookup, whose id and name would only make the checks below
        // fail as well.
        ASSERT_EQ(found.result, 0) << c.name;
        EXPECT_EQ(found.name, c.expected_name) << c.name;
        EXPECT_EQ(found.type, c.expected_type) << c.name;
        // The name alone cannot tell a/shared.txt from b/shared.txt; joining it with the id shows
        // which folder was hit.
        EXPECT_EQ(absolute_path(found.id, found.name), text_of(c.expected_path)) << c.name;
    }
}

TEST_F(Paths, AbsoluteNamesAreFoundWithoutSearchFolders) {
    const t_fourcc plugin = paths::plugin_file_type();
    const fs::path text_file = file("a/notes.txt");
    const fs::path plugin_file = file("a/" + plugin_name("zor.solokey"));
    const fs::path a = root_ / "a";
    // The last case passes through sub and back with "..", which POSIX resolves only if sub
    // exists.
    folder("a/sub");

    struct found_case {
        std::string name;
        std::vector<t_fourcc> types;
        fs::path expected_path;
        std::string expected_name;
        t_fourcc expected_type;
    };
    // The plug-in file reports its type even without a filter, so the type comes from the file and
    // not from the requested list.
    const found_case cases[] = {
        {text_of(text_file), {}, text_file, "notes.txt", 0},
        {text_of(plugin_file), {}, plugin_file, plugin_name("zor.solokey"), plugin},
        {text_of(plugin_file), {plugin}, plugin_file, plugin_name("zor.solokey"), plugin},
        {text_of(a), {}, a, "", 0},
        {text_of(a) + "/", {}, a, "", 0},
        {text_of(root_) + "//a/./sub/../notes.txt", {}, text_file, "notes.txt", 0},
    };
    for (const found_case& c : cases) {
        const lookup found = locate(c.name, c.types);
        ASSERT_EQ(found.result, 0) << c.name;
        EXPECT_EQ(found.name, c.expected_name) << c.name;
        EXPECT_EQ(found.type, c.expected_type) << c.name;
        // A file in a and each spelling of a itself must lead to the same id, or callers could not
        // compare folders by id.
        EXPECT_EQ(found.id, id_of(a)) << c.name << ": one folder, one id";
        EXPECT_EQ(absolute_path(found.id, found.name), text_of(c.expected_path)) << c.name;
    }
}

TEST_F(Paths, NotFoundLeavesEverythingUntouched) {
    const t_fourcc plugin = paths::plugin_file_type();
    file("a/notes.txt");
    file("a/zor.solokey");
    folder("a/sub");
    paths::add_search_folder(text_of(root_ / "a"));

    struct missing_case {
        std::string name;
        std::vector<t_fourcc> types;
    };
    // The empty name is not taken for the search folder itself, a filter excludes folders even by
    // absolute name, and a slash after a file name makes it no match.
    const missing_case cases[] = {
        {"missing.txt", {}},
        {"", {}},
        {"notes.txt", {plugin}},   // the filter excludes it
        {"zor.solokey", {plugin}}, // no plug-in file, and the plain file is not one
        {"sub", {0}},              // folders are never found through a filter
        {text_of(root_ / "a/missing.txt"), {}},
        {text_of(root_ / "a"), {0, plugin}},
        {text_of(root_ / "a/notes.txt/"), {}},
    };
    for (const missing_case& c : cases) {
        const lookup found = locate(c.name, c.types);
        EXPECT_EQ(found.result, 1) << c.name;
        EXPECT_EQ(found.id, -1) << c.name;
        EXPECT_EQ(found.type, 0xffffffff) << c.name;
        // The buffer is also the caller's input, so a failed lookup has to leave the requested
        // name in it.
        EXPECT_EQ(found.name, c.name) << c.name;
    }
}

TEST_F(Paths, LocateNeverReadsOrWritesPastTheNameBuffer) {
    file("a/notes.txt");
    paths::add_search_folder(text_of(root_ / "a"));
    // 3000 characters: no terminator within the buffer, so the name is rejected untouched.
    std::vector<char> name(3000, 'n');
    // The terminator sits far behind max_path_chars but inside the vector, so the name is a valid
    // string that is merely too long.
    name.push_back('\0');
    const std::vector<char> before = name;
    short id = -1;
    t_fourcc type = 0;
    EXPECT_EQ(qnw::orvel::locatefile_extended(name.data(), &id, &type, nullptr, 0), 1);
    EXPECT_EQ(name, before);
    EXPECT_EQ(id, -1);

    // The longest name the buffer holds is still read in full.
    const std::string longest = text_of(root_) + std::string(max_path_chars - 2 - text_of(root_).size(), '/') + "a";
    // The slashes pad the name to max_path_chars - 1 characters, leaving one for the terminator.
    // They collapse to a single separator, so the name still leads to folder a.
    EXPECT_EQ(locate(longest).result, 0);
}

TEST_F(Paths, PluginFilesByClassName) {
    folder("a/" + plugin_name("zor.solokey")); // a folder is no plug-in file
    file("b/" + plugin_name("zor.solokey"));
    file("c/" + plugin_name("zor.solokey"));
    for (const char* search : {"a", "b", "c"})
        paths::add_search_folder(text_of(root_ / search));
    // Set to show that find_plugin_file does not depend on the faulted function: the lookups below
    // must work while locatefile_extended is made to fail.
    paths::set_fault(paths::fault::locatefile_extended, true);

    // a holds only a folder of that name and is passed over; b is searched before c, so its file
    // wins.
    EXPECT_EQ(paths::find_plugin_file("zor.solokey"), text_of(root_ / "b" / plugin_name("zor.solokey")));
    EXPECT_EQ(paths::find_plugin_file("zor.other"), std::nullopt);
}

TEST_F(Paths, AClassNameIsAFileNameNeverAPath) {
    const fs::path search = folder("search");
    // Needed for "a/../../x" below, which POSIX can follow only through an existing a.
    folder("search/a");
    paths::add_search_folder(text_of(search));
    file("search/" + plugin_name("zor.solokey"));
    // Two dots inside a name are harmless, so a plain search for ".." in the name would reject too
    // much.
    file("search/" + plugin_name("a..b"));
    EXPECT_EQ(paths::find_plugin_file("zor.solokey"), text_of(search / plugin_name("zor.solokey")));
    EXPECT_EQ(paths::find_plugin_file("a..b"), text_of(search / plugin_name("a..b")));

    struct bad_name {
        const char* label;
        std::string name;
    };
    // Each name has to be refused for its form, since the loop below puts a real file where it
    // would lead. The NUL case passes its length of 3, because a plain literal would end at the
    // NUL and become the valid name "n".
    std::vector<bad_name> cases = {
        {"empty", ""},
        {"the folder", "."},
        {"its parent", ".."},
        {"a parent's file", "../x"},
        {"through a sub-folder to the parent's", "a/../../x"},
        {"a sub-folder's file", "a/b"},
        {"a backslash", "a\\b"},
        {"a backslash to the parent's", "..\\x"},
        {"an absolute name", text_of(root_ / "outside" / "abs")},
        {"a NUL", std::string("n\0b", 3)},
    };
#if defined(_WIN32)
    // Only Windows reads this as a path on a drive; elsewhere a colon is an ordinary character in
    // a file name.
    cases.push_back({"a drive prefix", "C:x"});
#endif
    for (const bad_name& c : cases) {
        // A file where the name, joined to the search folder as it stands, leads the system.
        const std::string joined = text_of(search) + "/" + plugin_name(c.name);
        std::error_code ignored;
        // Names with separators lead into folders that may not exist yet. Errors are ignored
        // because some names cannot form a path on Windows.
        fs::create_directories(fs::path(joined).parent_path(), ignored);
        std::ofstream(joined) << "x";
#if !defined(_WIN32) // there the drive prefix and the absolute name make no file name
        // Proves that the bait exists, so nullopt below means the name was refused and not that
        // nothing was there. On POSIX even the backslash names make ordinary files.
        ASSERT_TRUE(fs::is_regular_file(joined)) << c.label;
#endif
        EXPECT_EQ(paths::find_plugin_file(c.name), std::nullopt) << c.label;
    }
}

TEST(TypeList, OnlyThePluginSelectionListsTheFileType) {
    // Only selection 2 yields an entry; the values on both sides of it give a count of 0 and leave
    // the first slot at 0.
    for (const long include : {-1L, 0L, 1L, 2L, 3L, 4L}) {
        std::array<t_fourcc, 4> types{};
        short count = -1;
        qnw::orvel::typelist_make(types.data(), include, &count);
        EXPECT_EQ(count, include == 2 ? 1 : 0) << include;
        EXPECT_EQ(types[0], include == 2 ? paths::plugin_file_type() : 0) << include;
    }
    short count = -1;
    // Without an array there is nowhere to put the type, so the count is 0 even for selection 2.
    qnw::orvel::typelist_make(nullptr, 2, &count);
    EXPECT_EQ(count, 0);
    std::array<t_fourcc, 1> types{};
    // With no count to fill, returning at all is what is checked.
    qnw::orvel::typelist_make(types.data(), 2, nullptr);
}

TEST(NameConform, TurnsBackslashesAndCollapsesSeparators) {
    // The limit applies to the collapsed result, not to the input: 3000 slashes fit because they
    // become one. In the last case the input has max_path_chars characters, and merging the two
    // trailing backslashes brings it to max_path_chars - 1, the longest that fits. A trailing
    // separator is kept, but only once.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"/work/pkg/docs", "/work/pkg/docs"},
        {"C:\\work\\pkg\\docs", "C:/work/pkg/docs"},
        {"//work///pkg\\\\/docs//", "/work/pkg/docs/"},
        {std::string(3000, '/'), "/"},
        {std::string(max_path_chars - 1, 'x'), std::string(max_path_chars - 1, 'x')},
        {"/" + std::string(max_path_chars - 3, 'x') + "\\\\", "/" + std::string(max_path_chars - 3, 'x') + "/"},
    };
    for (const auto& [in, expected] : cases) {
        path_buffer out("untouched");
        EXPECT_EQ(qnw::orvel::path_nameconform(in.c_str(), out.data(), 0, 1), 0) << in;
        EXPECT_EQ(out.text(), expected) << in;
        EXPECT_TRUE(out.guard_intact()) << in;
    }
}

TEST(NameConform, OverflowAndNullGiveAnEmptyResult) {
    // The first has exactly max_path_chars characters and so lacks room only for the terminator.
    // An overlong name gives an empty result, never a shortened one that could name something
    // else.
    const std::string too_long[] = {std::string(max_path_chars, 'x'), std::string(3000, 'x')};
    for (const std::string& in : too_long) {
        path_buffer out("untouched");
        EXPECT_NE(qnw::orvel::path_nameconform(in.c_str(), out.data(), 0, 1), 0) << in.size();
        EXPECT_EQ(out.text(), "") << in.size();
        EXPECT_TRUE(out.guard_intact()) << in.size();
    }
    path_buffer out("untouched");
    // A null source still empties the destination, while a null destination can only be reported
    // through the return value.
    EXPECT_NE(qnw::orvel::path_nameconform(nullptr, out.data(), 0, 1), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_NE(qnw::orvel::path_nameconform("a", nullptr, 0, 1), 0);
}

TEST_F(Paths, FromPathNameGivesTheFolderAndTheFileName) {
    const fs::path notes = file("a/notes.txt");
    const fs::path a = root_ / "a";

    struct from_case {
        std::string name;
        short expected_result;
        fs::path expected_folder;
        std::string expected_file_name;
    };
    // An existing folder is split into its own id and an empty file name, a file into its parent's
    // id and its name.
    const from_case cases[] = {
        {text_of(a), 0, a, ""},
        {text_of(a) + "/", 0, a, ""},
        {text_of(notes), 0, a, "notes.txt"},
        {text_of(a / "missing"), 1, {}, ""},
        {"", 1, {}, ""},
        // Longer than the file-name buffer; the file cannot exist, and nothing may overflow.
        {text_of(a / std::string(600, 'f')), 1, {}, ""},
    };
    for (const from_case& c : cases) {
        short id = -1;
        guarded_buffer<file_name_chars> file_name("untouched");
        const short result = qnw::orvel::path_frompathname(c.name.c_str(), &id, file_name.data());
        // Only zero or non-zero is compared, so the tests do not fix the value of the error code.
        EXPECT_EQ(result != 0, c.expected_result != 0) << c.name;
        // On failure the file name is emptied while the id keeps its old value, unlike
        // locatefile_extended, which leaves both alone.
        EXPECT_EQ(file_name.text(), c.expected_file_name) << c.name;
        EXPECT_TRUE(file_name.guard_intact()) << c.name;
        if (result == 0)
            EXPECT_EQ(paths::folder_of(id), text_of(c.expected_folder)) << c.name;
        else
            EXPECT_EQ(id, -1) << c.name;
    }
}

TEST_F(Paths, CreateFolderMakesOrFindsTheFolder) {
    const short root_id = id_of(root_);
    short created = 0;
    ASSERT_EQ(qnw::orvel::path_createfolder(root_id, "docs", &created), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "docs"));
    EXPECT_EQ(paths::folder_of(created), text_of(root_ / "docs"));

    short again = 0;
    // Creating a folder that exists is a success and returns the id it already has, the same one a
    // lookup by path gives.
    ASSERT_EQ(qnw::orvel::path_createfolder(root_id, "docs", &again), 0);
    EXPECT_EQ(again, created);
    EXPECT_EQ(id_of(root_ / "docs"), created);
}

TEST_F(Paths, CreateFolderFailures) {
    file("blocked");
    // A registered folder that has since been replaced by a regular file: mkdir under it fails
    // even for root.
    const short gone_id = id_of(folder("gone"));
    fs::remove(root_ / "gone");
    file("gone");
    const short root_id = id_of(root_);

    struct failing_case {
        short parent_id;
        const char* name;
    };
    // The names are empty, contain a separator, are dot names or are taken by a file; the last row
    // pairs a usable name with parents that cannot hold a folder.
    const failing_case cases[] = {
        {root_id, ""},     {root_id, "a/b"},     {root_id, "a\\b"}, {root_id, "."},
        {root_id, ".."},   {root_id, "blocked"}, // a file is in the way
        {gone_id, "docs"}, {0, "docs"},          {999, "docs"},     {-1, "docs"},
    };
    for (const failing_case& c : cases) {
        // A value that is none of the ids in the table, so any write to the output shows.
        short id = -7;
        EXPECT_NE(qnw::orvel::path_createfolder(c.parent_id, c.name, &id), 0) << c.parent_id << " " << c.name;
        EXPECT_EQ(id, -7) << c.parent_id << " " << c.name;
    }
    EXPECT_TRUE(fs::is_regular_file(root_ / "blocked"));
}

TEST_F(Paths, ModificationDatesFollowTheFileSystem) {
    using std::chrono::seconds;
    const fs::path older = file("a/older.txt");
    const fs::path newer = file("a/newer.txt");
    const fs::path same = file("a/same.txt");
    const fs::path sub = folder("a/sub");
    const auto now = fs::file_time_type::clock::now();
    // Times are set after all files and folders exist, because adding an entry to a folder changes
    // that folder's own time. All derive from one `now` and share its fraction of a second, so
    // differences in whole seconds come out exact.
    zor::testing::set_write_time(older, now - seconds(100));
    zor::testing::set_write_time(newer, now);
    zor::testing::set_write_time(same, now);
    zor::testing::set_write_time(sub, now - seconds(50));
    const short a = id_of(root_ / "a");

    const auto file_date = [a](const char* name) {
        t_ptr_uint date = 0;
        EXPECT_EQ(qnw::orvel::path_getfilemoddate(name, a, &date), 0) << name;
        return date;
    };
    EXPECT_EQ(file_date("newer.txt") - file_date("older.txt"), 100U);
    EXPECT_EQ(file_date("same.txt"), file_date("newer.txt"));
    // Compares with the Unix clock, which pins down the epoch as well as the unit; two seconds
    // either way allow for rounding and for time passing between the readings.
    const auto unix_now = static_cast<t_ptr_uint>(std::time(nullptr));
    EXPECT_LE(file_date("newer.txt"), unix_now + 2);
    EXPECT_GE(file_date("newer.txt") + 2, unix_now);

    t_ptr_uint folder_date = 0;
    ASSERT_EQ(qnw::orvel::path_getmoddate(id_of(sub), &folder_date), 0);
    // The folder was set to now - 50 and older.txt to now - 100, so the folder is 50 seconds
    // later.
    EXPECT_EQ(folder_date, file_date("older.txt") + 50);
}

TEST_F(Paths, ModificationDateFailuresLeaveTheDateAlone) {
    const fs::path ancient = file("a/ancient.txt");
    // Going back by the whole time since the epoch plus 3600 seconds lands about an hour before
    // 1970, a negative date that the unsigned result cannot hold.
    zor::testing::set_write_time(ancient,
                                 fs::file_time_type::clock::now() - std::chrono::seconds(std::time(nullptr) + 3600));
    const short a = id_of(root_ / "a");
    const short gone = id_of(folder("gone"));
    fs::remove(root_ / "gone");

    struct date_case {
        const char* what;
        std::function<short(t_ptr_uint*)> call;
    };
    // Each case has one thing wrong; the unknown id, for example, comes with the name of a file
    // that exists in a.
    const date_case cases[] = {
        {"missing file", [a](t_ptr_uint* d) { return qnw::orvel::path_getfilemoddate("missing.txt", a, d); }},
        {"unknown folder id", [](t_ptr_uint* d) { return qnw::orvel::path_getfilemoddate("ancient.txt", 999, d); }},
        {"null name", [a](t_ptr_uint* d) { return qnw::orvel::path_getfilemoddate(nullptr, a, d); }},
        {"before the epoch", [a](t_ptr_uint* d) { return qnw::orvel::path_getfilemoddate("ancient.txt", a, d); }},
        {"removed folder", [gone](t_ptr_uint* d) { return qnw::orvel::path_getmoddate(gone, d); }},
        {"folder id 0", [](t_ptr_uint* d) { return qnw::orvel::path_getmoddate(0, d); }},
    };
    for (const date_case& c : cases) {
        // An arbitrary start value that a failed call has to leave as it is.
        t_ptr_uint date = 12345;
        EXPECT_NE(c.call(&date), 0) << c.what;
        EXPECT_EQ(date, 12345U) << c.what;
    }
}

TEST_F(Paths, AbsolutePathBufferLimits) {
    const short root_id = id_of(root_);
    const std::string folder_text = text_of(root_);
    // The longest name that still fits: for a folder of 40 characters it is max_path_chars - 42,
    // and 40 + 1 + (max_path_chars - 42) makes max_path_chars - 1, leaving one for the terminator.
    const std::size_t fitting = max_path_chars - 1 - folder_text.size() - 1; // the '/' between

    struct limit_case {
        short id;
        std::string name;
        std::string expected; // empty: the call fails
    };
    // None of these names exist on disk, so success shows that the call only joins text and does
    // not look for the file. An empty name adds no slash.
    const limit_case cases[] = {
        {root_id, "", folder_text},
        {root_id, std::string(fitting, 'n'), folder_text + "/" + std::string(fitting, 'n')},
        {root_id, std::string(fitting + 1, 'n'), ""},
        {root_id, std::string(3000, 'n'), ""},
        {0, "name", ""},
        {999, "name", ""},
    };
    for (const limit_case& c : cases) {
        path_buffer out("untouched");
        const short result = qnw::orvel::path_toabsolutesystempath(c.id, c.name.c_str(), out.data());
        EXPECT_EQ(result == 0, !c.expected.empty()) << c.id << " " << c.name.size();
        // Expected is empty for the failing cases, so this also checks that a failure empties the
        // buffer instead of leaving a partial path.
        EXPECT_EQ(out.text(), c.expected) << c.id << " " << c.name.size();
        EXPECT_TRUE(out.guard_intact()) << c.id << " " << c.name.size();
    }
    path_buffer out("untouched");
    EXPECT_NE(qnw::orvel::path_toabsolutesystempath(root_id, nullptr, out.data()), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_NE(qnw::orvel::path_toabsolutesystempath(root_id, "name", nullptr), 0);
}

TEST_F(Paths, NullPointersFailWithoutCrashing) {
    file("a/notes.txt");
    paths::add_search_folder(text_of(root_ / "a"));
    // All lookups below share this buffer. The last one finds notes.txt only because the failing
    // calls before it leave the name in place.
    char name[max_path_chars] = "notes.txt";
    short id = 0;
    t_fourcc type = 0;
    char file_name[file_name_chars] = "";
    const std::string notes = text_of(root_ / "a/notes.txt");
    const short root_id = id_of(root_);

    EXPECT_NE(qnw::orvel::locatefile_extended(nullptr, &id, &type, nullptr, 0), 0);
    EXPECT_NE(qnw::orvel::locatefile_extended(name, nullptr, &type, nullptr, 0), 0);
    EXPECT_NE(qnw::orvel::locatefile_extended(name, &id, nullptr, nullptr, 0), 0);
    EXPECT_NE(qnw::orvel::path_frompathname(nullptr, &id, file_name), 0);
    EXPECT_NE(qnw::orvel::path_frompathname(notes.c_str(), nullptr, file_name), 0);
    EXPECT_NE(qnw::orvel::path_frompathname(notes.c_str(), &id, nullptr), 0);
    EXPECT_NE(qnw::orvel::path_createfolder(root_id, nullptr, &id), 0);
    EXPECT_NE(qnw::orvel::path_createfolder(root_id, "docs", nullptr), 0);
    // The null output has to be noticed before the folder is made, or a failed call would leave a
    // folder behind.
    EXPECT_FALSE(fs::exists(root_ / "docs"));
    EXPECT_NE(qnw::orvel::path_getmoddate(root_id, nullptr), 0);
    EXPECT_NE(qnw::orvel::path_getfilemoddate("notes.txt", root_id, nullptr), 0);

    // A null type list with a count is no filter at all.
    EXPECT_EQ(qnw::orvel::locatefile_extended(name, &id, &type, nullptr, 3), 0);
}

TEST_F(Paths, EachFaultFailsItsFunctionUntilCleared) {
    const std::string notes = text_of(file("a/notes.txt"));
    // Not const, because the id is fetched again after the reset below; the lambdas capture it by
    // reference and so use the new one.
    short a = id_of(root_ / "a");
    path_buffer buffer;
    t_ptr_uint date = 0;
    short id = 0;

    struct fault_case {
        paths::fault which;
        std::function<short()> call;
        // Has to turn false once the call succeeds, which the loop checks too; a condition that
        // always held would prove nothing about the fault.
        std::function<bool()> untouched; // what the call changes when it succeeds
    };
    const fault_case cases[] = {
        {paths::fault::locatefile_extended,
         [&] {
             buffer = path_buffer(notes);
             t_fourcc type = 0;
             return qnw::orvel::locatefile_extended(buffer.data(), &id, &type, nullptr, 0);
         },
         [&] { return id == 0 && buffer.text() == notes; }},
        {paths::fault::path_frompathname,
         [&] {
             char file_name[file_name_chars] = "";
             return qnw::orvel::path_frompathname(notes.c_str(), &id, file_name);
         },
         [&] { return id == 0; }},
        {paths::fault::path_createfolder, [&] { return qnw::orvel::path_createfolder(a, "docs", &id); },
         [&] { return id == 0 && !fs::exists(root_ / "a/docs"); }},
        {paths::fault::path_getmoddate, [&] { return qnw::orvel::path_getmoddate(a, &date); },
         [&] { return date == 0; }},
        {paths::fault::path_getfilemoddate, [&] { return qnw::orvel::path_getfilemoddate("notes.txt", a, &date); },
         [&] { return date == 0; }},
        {paths::fault::path_toabsolutesystempath,
         [&] {
             buffer = path_buffer("untouched");
             return qnw::orvel::path_toabsolutesystempath(a, "notes.txt", buffer.data());
         },
         [&] { return buffer.text() == "untouched"; }},
    };
    // Each call runs twice, first failing under its fault and then succeeding, so the failure is
    // known to come from the fault alone. A faulted path_toabsolutesystempath leaves its buffer
    // alone, whereas its ordinary failures empty it.
    for (const fault_case& c : cases) {
        const auto which = static_cast<int>(c.which);
        paths::set_fault(c.which, true);
        // The case before has succeeded and left its values here, which would make untouched()
        // false from the start.
        id = 0;
        date = 0;
        EXPECT_NE(c.call(), 0) << "fault " << which;
        EXPECT_TRUE(c.untouched()) << "fault " << which;
        paths::set_fault(c.which, false);
        EXPECT_EQ(c.call(), 0) << "fault " << which;
        EXPECT_FALSE(c.untouched()) << "fault " << which;
        // Undoes the successful path_createfolder, so the folder does not exist when that call is
        // made again; for the other cases there is nothing to remove.
        fs::remove(root_ / "a/docs");
    }

    for (const fault_case& c : cases)
        paths::set_fault(c.which, true);
    paths::reset();
    // The reset has dropped the old id. id_of itself uses path_frompathname, so it can work here
    // only because the reset cleared that fault as well.
    a = id_of(root_ / "a");
    for (const fault_case& c : cases)
        EXPECT_EQ(c.call(), 0) << "after reset, fault " << static_cast<int>(c.which);
}

TEST_F(Paths, ResetForgetsFoldersAndIds) {
    paths::add_search_folder(text_of(folder("a")));
    const short a = id_of(root_ / "a");
    paths::reset();
    EXPECT_TRUE(paths::search_folders().empty());
    // An id from before the reset no longer names a folder, even though the folder is still on
    // disk.
    EXPECT_EQ(paths::folder_of(a), std::nullopt);
    EXPECT_EQ(paths::folder_of(0), std::nullopt);
}

TEST_F(Paths, ConcurrentCallersShareOneIdPerFolder) {
    constexpr int folder_count = 20;
    std::vector<fs::path> folders;
    for (int i = 0; i < folder_count; ++i)
        folders.push_back(folder("f" + std::to_string(i)));

    constexpr int thread_count = 8;
    // One row per thread and one element per folder, so the threads never write to the same
    // element and need no lock.
    std::vector<std::vector<short>> ids(thread_count, std::vector<short>(folder_count));
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < folder_count; ++i) {
                // Thread 3 starts at folder 3 and at i = 18 wraps round to (18 + 3) % 20 = 1, so
                // threads race to register different folders first.
                const int f = (i + t) % folder_count; // threads meet each folder in a different order
                char file_name[file_name_chars];
                qnw::orvel::path_frompathname(folders[f].string().c_str(), &ids[t][f], file_name);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Whichever thread came first, all must have received the same id for a folder. A failed call
    // would leave 0 here, which the checks below would catch.
    for (int t = 1; t < thread_count; ++t)
        EXPECT_EQ(ids[t], ids[0]);
    std::vector<short> distinct = ids[0];
    std::sort(distinct.begin(), distinct.end());
    // After sorting, equal ids are neighbours, so unique returns the end only if no two folders
    // share one.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int f = 0; f < folder_count; ++f)
        EXPECT_EQ(paths::folder_of(ids[0][f]), text_of(folders[f]));
}

TEST_F(Paths, NoFolderIsFoundOnceEveryIdIsTaken) {
    const std::string nowhere = text_of(root_ / "nowhere");
    // Each search folder takes an id even though it does not exist, so all positive short values
    // are used up without creating anything on disk. Ids start at 1: i = 0 gets 1, and i =
    // SHRT_MAX - 1 gets SHRT_MAX.
    for (int i = 0; i < SHRT_MAX; ++i)
        paths::add_search_folder(nowhere + "/" + std::to_string(i));
    EXPECT_EQ(paths::folder_of(SHRT_MAX), nowhere + "/" + std::to_string(SHRT_MAX - 1));

    short id = -1;
    char file_name[file_name_chars];
    // root_ exists, so the failure is due to the missing id alone; it must not reuse an id or wrap
    // round to a negative one.
    EXPECT_NE(qnw::orvel::path_frompathname(text_of(root_).c_str(), &id, file_name), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(locate(text_of(root_)).result, 1);
}

} // namespace
