// Where the runner looks for plug-ins: the --path folders, ORVEL_PATH, the package beside the
// runner and the build's folder, in that order, on a small tree of folders made for each test.

#include "command_line/command_line.h"
#include "command_line/search_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel_runner::plugin_folder_option;
using orvel_runner::plugin_search_folders;
using orvel_runner::search_sources;
using folders = std::vector<std::string>;

#if defined(_WIN32)
// A Windows path can hold a colon after its drive letter, so the list is split at semicolons
// there.
constexpr char separator = ';';
#else
constexpr char separator = ':';
#endif

class SearchFolders : public ::testing::Test {
protected:
    // The random suffix keeps test runs side by side from sharing a tree. The two files serve as
    // the runner's location and as a path that exists without being a folder.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zor-search-folders-" + std::to_string(std::random_device{}()));
        for (const char* folder : {"plain", "package/externals", "prefix/bin", "prefix/zor/externals", "build"})
            fs::create_directories(root_ / folder);
        std::ofstream(root_ / "prefix/bin/orvel-host") << "the runner";
        std::ofstream(root_ / "file") << "no folder";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Normalizing gives the platform's own separators, so paths can be compared as text. Nothing
    // is looked up on disk, so a missing folder can be named too.
    std::string at(const std::string& name) const { return (root_ / name).lexically_normal().string(); }

    fs::path root_;
};

TEST_F(SearchFolders, OptionsThenTheEnvironmentThenTheInstalledPackageThenTheBuild) {
    // The leading and the doubled separator make empty entries, which must yield no folder.
    // "package" becomes its externals folder, which then stands twice in the result because
    // duplicates are kept, and "not-there" is kept although missing.
    const std::string environment =
        separator + at("plain") + separator + separator + at("package") + separator + at("not-there");
    const search_sources sources{environment, at("prefix/bin/orvel-host"), at("build")};
    EXPECT_EQ(plugin_search_folders({at("package/externals")}, sources),
              (folders{at("package/externals"), at("plain"), at("package/externals"), at("not-there"),
                       at("prefix/zor/externals"), at("build")}));
}

TEST_F(SearchFolders, TheInstalledPackageAndTheBuildAreSearchedWhereTheyAreThere) {
    // Unlike an ORVEL_PATH entry, a missing package or build folder is left out. For
    // prefix/bin/orvel-host the package is expected at prefix/zor/externals; nothing like it is
    // made for plain/orvel-host.
    const struct {
        const char* name;
        search_sources sources;
        folders expected;
    } cases[] = {
        {"a runner without a package beside it", {std::nullopt, at("plain/orvel-host"), at("build")}, {at("build")}},
        {"a build tree that is gone",
         {std::nullopt, at("prefix/bin/orvel-host"), at("gone")},
         {at("prefix/zor/externals")}},
        {"no runner file, no build", {std::nullopt, std::nullopt, at("gone")}, {}},
        {"an empty ORVEL_PATH", {std::string(), std::nullopt, at("build")}, {at("build")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin_search_folders({}, c.sources), c.expected) << c.name;
}

TEST_F(SearchFolders, APathOptionIsAFolderThatIsThereAndAPackageStandsForItsExternals) {
    EXPECT_EQ(plugin_folder_option("--path", at("plain")), at("plain"));
    // A folder that holds an externals folder is replaced by it; the externals folder itself holds
    // no other and comes back as given.
    EXPECT_EQ(plugin_folder_option("--path", at("package")), at("package/externals"));
    EXPECT_EQ(plugin_folder_option("--path", at("package/externals")), at("package/externals"));
    for (const char* name : {"not-there", "file"}) {
        try {
            plugin_folder_option("--path", at(name));
            ADD_FAILURE() << name << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "--path " + at(name) + ": no such folder");
        }
    }
}

TEST_F(SearchFolders, APathFolderThatIsNotThereIsAUsageError) {
    for (const char* form : {"", "render", "live"}) {
        std::vector<std::string> args{"--path", at("not-there")};
        // The form's word goes before the options, as in render --path FOLDER; the empty form adds
        // no word.
        if (*form)
            args.insert(args.begin(), form);
        try {
            orvel_runner::read_command_line(args);
            ADD_FAILURE() << "taken by the form \"" << form << '"';
        } catch (const orvel_runner::usage_error& e) {
            // The text matches the one plugin_folder_option gives, but here it must arrive as a
            // usage_error.
            EXPECT_EQ(std::string(e.what()), "--path " + at("not-there") + ": no such folder") << form;
        }
    }
}

} // namespace
