// Instances and boxes from allocation to freeing and reset, and loading plug-ins.

#include "host_session.h"
#include "probe.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;

class Lifecycle : public HostSession {};

// The header must come first, because the host treats a pointer to the record as a pointer to its
// t_object. The payload gives the tests bytes to check beyond the header.
struct ui_record {
    t_object header;
    char payload[40];
};

// Set once by make_ui_class and kept for the whole process. ui_new needs it for object_alloc, so
// the class must exist before a box is made.
t_class* ui_class = nullptr;
// Grows across tests and is not set back, so a test must compare it with a value taken beforehand.
int ui_frees = 0;

// The order matters for a box: the record is allocated, attributes from a dictionary are applied
// if one was passed, and just then is the box declared ready and registered.
void* ui_new(t_symbol*, long argc, t_atom* argv) {
    auto* x = static_cast<ui_record*>(object_alloc(ui_class));
    if (t_dictionary* d = object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    jbox_ready(x);
    object_attach_byptr_register(x, x, gensym("box"));
    return x;
}

// Counts the call and leaves the memory alone: object_free runs this routine and the record
// belongs to the host.
void ui_free(t_object*) {
    ++ui_frees;
}

// Registered on first use and then reused, since classes outlive a test and a second class of this
// name would be refused.
t_class* make_ui_class() {
    if (!ui_class) {
        ui_class = class_new("lifecycle.ui", reinterpret_cast<method>(&ui_new), reinterpret_cast<method>(&ui_free),
                             sizeof(ui_record), nullptr, methodtype_gimme, 0);
        class_register(gensym("box"), ui_class);
    }
    return ui_class;
}

TEST_F(Lifecycle, ObjectAllocGivesAZeroFilledRecordWithTheHostHeader) {
    t_class* c = make_ui_class();
    // Allocated directly, so ui_new does not run and what the test sees is the host's work alone.
    auto* x = static_cast<ui_record*>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->header.o_class, c);
    EXPECT_NE(x->header.o_host, nullptr);
    for (char byte : x->payload)
        EXPECT_EQ(byte, 0);
    EXPECT_TRUE(orvel_host::is_box(x));
    // A fresh record already has one inlet, its own, before a proxy is made.
    EXPECT_EQ(orvel_host::inlet_count(&x->header), 1);
    EXPECT_EQ(proxy_new(x, 0, nullptr), nullptr); // inlet 0 is the record itself
    long stuff = -1;
    EXPECT_NE(proxy_new(x, 1, &stuff), nullptr);
    EXPECT_EQ(proxy_new(x, 1, nullptr), nullptr); // exists already
    EXPECT_EQ(orvel_host::inlet_count(&x->header), 2);
    // The difference shows that object_free runs the free routine exactly once.
    const int before = ui_frees;
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(ui_frees, before + 1);
    EXPECT_FALSE(orvel_host::is_box(x));
    // Null is an error result for object_free and a null result for object_alloc; neither may
    // crash.
    EXPECT_NE(object_free(nullptr), 0);
    EXPECT_EQ(object_alloc(nullptr), nullptr);
}

TEST_F(Lifecycle, NewRecordsCanBeFilledWithAPatternUntilReset) {
    t_class* c = make_ui_class();
    // A pattern other than zero brings out code that relies on fields it did not set.
    orvel_host::fill_new_records(0xA5);
    auto* filled = static_cast<ui_record*>(object_alloc(c));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->header.o_class, c) << "the header is the host's";
    EXPECT_TRUE(orvel_host::is_box(filled));
    // A plain char may be signed, and then the byte 0xA5 reads as -91, so it is compared as
    // unsigned.
    for (char byte : filled->payload)
        EXPECT_EQ(static_cast<unsigned char>(byte), 0xA5);
    object_free(filled);

    // Ends the pattern but keeps the class: c is used again on the next line.
    orvel_host::reset();
    auto* zeroed = static_cast<ui_record*>(object_alloc(c));
    ASSERT_NE(zeroed, nullptr);
    for (char byte : zeroed->payload)
        EXPECT_EQ(byte, 0);
    object_free(zeroed);
}

TEST_F(Lifecycle, ABoxTellsTheHostItIsReadyAndRegistered) {
    make_ui_class();
    t_object* box = orvel_host::new_box("lifecycle.ui");
    ASSERT_NE(box, nullptr);
    // Set by the jbox_ready call in ui_new; the registration below comes from its
    // object_attach_byptr_register call.
    EXPECT_TRUE(orvel_host::box_ready(box));
    const auto regs = orvel_host::registrations(box);
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].registered, box);
    EXPECT_EQ(regs[0].name_space, "box");
}

TEST_F(Lifecycle, AFailedCreationGivesNullAndTheHostTakesTheRecordBack) {
    probe::make_class("lifecycle.probe");
    // The probe's counter also runs on across tests, so its value is taken before the attempt.
    const int frees = probe::frees;
    EXPECT_EQ(orvel_host::new_box("lifecycle.probe", orvel_host::parse_atoms("0")), nullptr);
    // The record of the failed object must not linger in the host's list of boxes.
    EXPECT_TRUE(orvel_host::boxes().empty());
    EXPECT_EQ(probe::frees, frees); // the free routine never ran on the unmade object
}

TEST_F(Lifecycle, ResetFreesEveryBoxThroughItsFreeRoutineAndClearsTheConsole) {
    probe::make_class("lifecycle.probe");
    const int frees = probe::frees;
    t_object* a = orvel_host::new_box("lifecycle.probe");
    t_object* b = orvel_host::new_box("lifecycle.probe");
    // The two boxes are connected so that reset also has a patch cord to deal with.
    orvel_host::connect(a, 0, b, 0);
    // Boxes are listed in the order they were made.
    EXPECT_EQ(orvel_host::boxes(), (std::vector<t_object*>{a, b}));
    object_post(a, "line");
    orvel_host::reset();
    EXPECT_EQ(probe::frees, frees + 2);
    EXPECT_TRUE(orvel_host::boxes().empty());
    EXPECT_TRUE(orvel_host::console_lines().empty());
}

TEST_F(Lifecycle, AnUnknownClassIsAConsoleErrorAndNoBox) {
    // A direct load throws and writes nothing to the console; new_box turns the same failure into
    // one console line and a null box.
    EXPECT_THROW(orvel_host::load_plugin("lifecycle.nosuch"), orvel_host::plugin_error);
    EXPECT_EQ(orvel_host::new_box("lifecycle.nosuch"), nullptr);
    const auto lines = console_errors();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 checks that the line starts with this text. What follows is the reason
    // and is left open here.
    EXPECT_EQ(lines[0].rfind("lifecycle.nosuch: no such object", 0), 0u) << lines[0];
}

class Plugins : public HostSession {
protected:
    void SetUp() override {
        // The session is set up first, and the folder with the test plug-ins is then added to it.
        HostSession::SetUp();
        orvel_host::add_search_folder(HOST_TEST_PLUGIN_DIR);
    }
};

TEST_F(Plugins, ABoxOfAnUnregisteredClassLoadsItsPluginOnce) {
    const std::size_t before = orvel_host::console_lines().size();
    // Classes stay for the process, so when the test is repeated the class is already there and
    // the first load can no longer be observed.
    if (!orvel_host::find_class("host.goodplugin")) {
        t_object* box = orvel_host::new_box("host.goodplugin");
        ASSERT_NE(box, nullptr);
        const auto lines = orvel_host::console_lines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().text, "ext_main with a handle");
    }
    t_class* c = orvel_host::load_plugin("host.goodplugin");
    EXPECT_EQ(c, orvel_host::find_class("host.goodplugin"));
    // Asking again gives the same class without entering the plug-in a second time.
    EXPECT_EQ(orvel_host::load_plugin("host.goodplugin"), c);
    EXPECT_NE(orvel_host::new_box("host.goodplugin"), nullptr);
    // The count is before + 1 on the first run and stays at before on a repeated one, hence "at
    // most".
    EXPECT_LE(orvel_host::console_lines().size(), before + 1); // ext_main ran at most once here
    const auto file = orvel_host::plugin_file("host.goodplugin");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::filesystem::path(*file).filename(), "host.goodplugin" + orvel_host::plugin_extension());
}

TEST_F(Plugins, APluginWithoutExtMainOrClassIsAPluginError) {
    try {
        orvel_host::load_plugin("host.noentry");
        // Reached when load_plugin did not throw, which would otherwise let the test pass
        // unnoticed.
        FAIL() << "loaded";
    } catch (const orvel_host::plugin_error& e) {
        // The message has to name the missing entry point, so that it can be told from other load
        // failures.
        EXPECT_NE(std::string(e.what()).find("ext_main"), std::string::npos) << e.what();
    }
    EXPECT_THROW(orvel_host::load_plugin("host.noclass"), orvel_host::plugin_error);
    // Counted after the first failure, so a line written by that load does not matter; the second
    // attempt must add none.
    const std::size_t lines = orvel_host::console_lines().size();
    EXPECT_THROW(orvel_host::load_plugin("host.noclass"), orvel_host::plugin_error);
    EXPECT_EQ(orvel_host::console_lines().size(), lines); // not entered again
}

TEST_F(Plugins, AClassNameThatLeadsOutOfTheSearchFoldersLoadsNothing) {
    const std::filesystem::path outside = std::filesystem::absolute(HOST_TEST_OUTSIDE_DIR);
    // The file must really exist. Otherwise the names below would fail just because nothing is
    // there, and the test would prove nothing.
    ASSERT_TRUE(std::filesystem::is_regular_file(outside / ("host.outside" + orvel_host::plugin_extension())));
    // Three ways out of the folder: up with forward slashes, up with backslashes, and an absolute
    // path.
    for (const std::string& name : {std::string("../outside/host.outside"), std::string("..\\outside\\host.outside"),
                                    (outside / "host.outside").generic_string()}) {
        // Each name is judged by its own line, so what the previous one left is cleared.
        orvel_host::clear_console();
        EXPECT_EQ(orvel_host::new_box(name), nullptr) << name;
        // One line, the host's own: the plug-in's ext_main would have added its own error.
        EXPECT_EQ(console_errors(), std::vector<std::string>{name + ": no such object (no plug-in file " + name +
                                                             orvel_host::plugin_extension() + " in the search folder " +
                                                             orvel_host::search_folders().at(0) + ")"});
        // The lookup must refuse the name as well, not just the loading.
        EXPECT_EQ(orvel_host::plugin_file(name), std::nullopt) << name;
    }
}

TEST_F(Plugins, AFileThatIsNoLibraryIsAPluginError) {
    // The clock value in the name keeps runs from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("host_tests_broken_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the host tries to open the file.
    std::ofstream(folder / ("host.broken" + orvel_host::plugin_extension())) << "not a library";
    orvel_host::add_search_folder(folder.string());
    EXPECT_THROW(orvel_host::load_plugin("host.broken"), orvel_host::plugin_error);
    // The folder is removed after the failed load, since the host has to find the file there
    // first.
    std::filesystem::remove_all(folder);
}

} // namespace
