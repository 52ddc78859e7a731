// The built plug-in, loaded by the stand-in host from a package of its own.

#include "host_session.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The handle of a library the process has loaded already, found without loading it again; null
// when it is not loaded. The handle stays valid while the host keeps the library open.
void* already_loaded(const fs::path& file) {
#if defined(_WIN32)
    // GetModuleHandleW takes no reference, so this branch has nothing to give back.
    return reinterpret_cast<void*>(::GetModuleHandleW(file.c_str()));
#else
    // RTLD_NOLOAD turns the call into a mere look-up, which yields null for a library that is not
    // resident. RTLD_NOW is there because dlopen requires either it or RTLD_LAZY.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library)
        ::dlclose(library); // the look-up took a reference of its own
    return library;
#endif
}

// Both systems answer null for a name the library does not export, so the caller checks the result
// before casting it to a function and calling it.
void* symbol_of(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}

class Plugin : public orvel_host::testing::HostSession {
protected:
    // One package for the whole program: a plug-in registers once per process.
    static void SetUpTestSuite() {
        package = fs::temp_directory_path() / ("zor-plugin-test-" + std::to_string(std::random_device{}()));
        // Makes the package folder and the externals folder in it. The random number in the name
        // keeps runs at the same time out of each other's package.
        fs::create_directories(package / "externals");
        // The plug-in is copied because its reference page lands in a docs folder beside
        // externals: loaded from here, it writes into the temporary package and not into the build
        // tree.
        fs::copy_file(ZOR_PLUGIN_FILE, package / "externals" / fs::path{ZOR_PLUGIN_FILE}.filename());
        HostSession::SetUpTestSuite();
        // The folder has to be known before load_plugin, which is given a class name and no path.
        orvel_host::add_search_folder((package / "externals").string());
        ::testing::internal::CaptureStdout();
        // The load runs between the start and the end of the capture, so what it prints is kept
        // for the test of the reference page, in whatever order the tests run.
        solokey = orvel_host::load_plugin("zor.solokey");
        first_load_output = ::testing::internal::GetCapturedStdout();
    }

    static void TearDownTestSuite() {
        // Windows refuses to remove the file of a library that is loaded; the host keeps the
        // plug-in loaded, so there the copy stays behind in the temporary folder.
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the suite.
        fs::remove_all(package, ignored);
    }

    void SetUp() override {
        HostSession::SetUp();
        // Added after the base class's own set-up, so the folder is in place for the test whatever
        // that set-up does to the list.
        orvel_host::add_search_folder((package / "externals").string());
    }

    static fs::path page() { return package / "docs" / "zor.solokey.orvelref.xml"; }

    static inline fs::path package;
    static inline orvel_host::t_class* solokey = nullptr;
    static inline std::string first_load_output;
};

TEST_F(Plugin, RegistersExactlyItsMethodsAndAttributes) {
    ASSERT_NE(solokey, nullptr);
    const orvel_host::class_info info = orvel_host::describe(solokey);
    EXPECT_EQ(info.name, "zor.solokey");
    EXPECT_EQ(info.name_space, "box");

    // A map puts the methods in order of name, so the comparison does not depend on the order in
    // which the class registers them.
    std::map<std::string, long> methods;
    for (const auto& m : info.methods)
        methods[m.name] = m.type;
    EXPECT_EQ(methods,
              (std::map<std::string, long>{{"assist", 9}, {"clear", 8}, {"float", 2}, {"int", 1}, {"list", 8}}));

    const std::map<std::string, std::pair<std::string, std::vector<std::string>>> attributes = {
        {"legatomode", {"Legato Mode", {"None", "Overlap", "Orvel-NoVelocity"}}},
        {"priority", {"Priority Mode", {"Last Note", "Low Note", "High Note"}}},
    };
    ASSERT_EQ(info.attributes.size(), attributes.size());
    for (const auto& attribute : info.attributes) {
        // at throws for an attribute that is not in the table, which fails the test.
        const auto& [label, titles] = attributes.at(attribute.name);
        EXPECT_EQ(attribute.type, "long");
        EXPECT_EQ(attribute.flags, 0);
        EXPECT_TRUE(attribute.has_getter && attribute.has_setter);
        std::vector<std::string> names;
        std::map<std::string, std::vector<orvel_host::t_atom>> properties;
        // The names are kept in the order of registration, which is compared too; the map serves
        // to look up the atoms by name.
        for (const auto& property : attribute.properties) {
            names.push_back(property.name);
            properties[property.name] = property.atoms;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"label", "order", "style", "enumvals"})) << attribute.name;
        EXPECT_STREQ(qnw::orvel::atom_getsym(&properties["label"][0])->s_name, label.c_str());
        EXPECT_EQ(qnw::orvel::atom_getlong(&properties["order"][0]), 0);
        EXPECT_STREQ(qnw::orvel::atom_getsym(&properties["style"][0])->s_name, "enumindex");
        // Stops the test on a different count, as the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(properties["enumvals"].size(), titles.size()) << attribute.name;
        for (std::size_t i = 0; i < titles.size(); ++i)
            EXPECT_STREQ(qnw::orvel::atom_getsym(&properties["enumvals"][i])->s_name, titles[i].c_str());
    }
}

TEST_F(Plugin, IsFoundByThePlatformsPluginExtension) {
#if defined(_WIN64)
    // _WIN64 is asked first because 64-bit Windows builds define _WIN32 as well.
    const std::string extension = ".qxo64";
#elif defined(_WIN32)
    const std::string extension = ".qxo";
#else
    const std::string extension = ".so";
#endif
    EXPECT_EQ(fs::path{ZOR_PLUGIN_FILE}.extension(), extension);
    EXPECT_EQ(orvel_host::plugin_extension(), extension);
    // The path is expected with forward slashes, on Windows too.
    EXPECT_EQ(orvel_host::plugin_file("zor.solokey"),
              (package / "externals" / ("zor.solokey" + extension)).generic_string());
}

TEST_F(Plugin, AnIntegerReachesTheNumberHandler) {
    // Value 1 is Overlap, the second title, as enumindex counts from 0. The 100 sent to inlet 1
    // gives no output by itself. 60 then sends 100 from outlet 1 and 60 from outlet 0; 64 sends
    // 100 and 64, and after them 0 and 60, so the new note starts before the old one ends.
    orvel_host::t_object* box = orvel_host::new_box("zor.solokey", orvel_host::parse_atoms("@legatomode 1"));
    ASSERT_NE(box, nullptr);
    orvel_host::outlet_recorder recorder;
    orvel_host::send_int(box, 1, 100);
    orvel_host::send_int(box, 0, 60);
    orvel_host::send_int(box, 0, 64);
    std::vector<std::pair<long, orvel_host::t_atom_long>> sent;
    for (const auto& value : recorder.values())
        sent.emplace_back(value.outlet, value.value);
    EXPECT_EQ(sent, (std::vector<std::pair<long, orvel_host::t_atom_long>>{
                        {1, 100}, {0, 60}, {1, 100}, {0, 64}, {1, 0}, {0, 60}}));
}

TEST_F(Plugin, WritesItsReferencePageOnFirstLoadOnly) {
    EXPECT_EQ(first_load_output, "Updating Reference Page for class zor.solokey\n");
    ASSERT_TRUE(fs::exists(page()));
    std::ifstream in{page()};
    std::string first_line;
    std::getline(in, first_line);
    EXPECT_EQ(first_line, "<?xml version='1.0' encoding='utf-8' standalone='yes'?>");
    // Taken before the second call of ext_main and compared after it, so a page written anew would
    // show even if its text were the same.
    const auto written = fs::last_write_time(page());

    // The host enters ext_main once; a second call, by anyone, does nothing at all.
    void* library = already_loaded(package / "externals" / fs::path{ZOR_PLUGIN_FILE}.filename());
    ASSERT_NE(library, nullptr);
    const auto ext_main = reinterpret_cast<void (*)(void*)>(symbol_of(library, "ext_main"));
    ASSERT_NE(ext_main, nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ext_main(library);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The name still leads to the very class object of the first load, so the second call has not
    // registered another in its place.
    EXPECT_EQ(orvel_host::find_class("zor.solokey"), solokey);
    EXPECT_EQ(fs::last_write_time(page()), written);
}

} // namespace
