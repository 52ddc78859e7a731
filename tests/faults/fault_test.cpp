// Faults around registration and instance creation.
//
// The reference-page update runs inside registration, so each of its failures is tried with a
// whole registration around it: the class must be registered and its boxes must work, and
// the page must be left missing or exactly as it was, older than the plug-in file, so that the
// next registration writes it. A runtime error in instance creation must give back what was
// made: from the constructor, nothing is destroyed; in the last phase, once inlets, outlets and
// qelems exist, every one of them goes back (the asan preset's leak check is the judge of
// that). Both run also in records that the host did not zero-fill.

#include "doc_test_support.h"
#include "host_session.h"
#include "kelm_objects.h"

#include "kelm/kelm.h"
#include "kelm/wrapper/registration.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnw::kelm::testing {
namespace {

using namespace std::chrono_literals;

// A class of its own for each case, since a class registers once per process.
template <int N>
struct registered_probe : object<registered_probe<N>> {
    inlet<> left{this, "left"};
    outlet<> out{this, "out"};
    message<> integer{this, "integer", "", [this](const atoms& args) -> atoms {
                          out.send(orvel::atom_getlong(&args.front()) + 1);
                          return {};
                      }};
};

// A package <scratch>/pkg with the plug-in files in externals/, dated an hour ago, found by
// the host's search.
class RegistrationFaultTest : public doc_test {
protected:
    void SetUp() override {
        doc_test::SetUp();
        externals = scratch / "pkg" / "externals";
        docs = scratch / "pkg" / "docs";
        fs::create_directories(externals);
        orvel_host::add_search_folder(externals.string());
    }

    std::string pluginFile(const std::string& class_name) {
        const fs::path file = externals / (class_name + orvel_host::plugin_extension());
        write_file(file, "plug-in");
        fs::last_write_time(file, plugin_time);
        return file.string();
    }

    // A page from an older plug-in, already in the docs folder.
    fs::path stalePage(const std::string& class_name) {
        fs::create_directories(docs);
        fs::path page = docs / (class_name + ".orvelref.xml");
        write_file(page, stale_text);
        fs::last_write_time(page, plugin_time - 1h);
        return page;
    }

    // Registers the probe and answers what the update said on standard error.
    template <int N>
    std::string registerProbe() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        wrap_as_orvel_external<registered_probe<N>>("probe", probeSource(N).c_str(), nullptr);
        std::string said = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        return said;
    }

    // The class is registered and its boxes work.
    template <int N>
    void expectRegistered() {
        ASSERT_NE(this_class<registered_probe<N>>, nullptr);
        EXPECT_EQ(orvel_host::find_class(probeName(N)), this_class<registered_probe<N>>);
        orvel::t_object* box = orvel_host::new_box(probeName(N));
        ASSERT_NE(box, nullptr);
        orvel_host::outlet_recorder recorder;
        orvel_host::send_int(box, 0, 41);
        ASSERT_EQ(recorder.values().size(), 1u);
        EXPECT_EQ(recorder.values()[0].value, 42);
    }

    static std::string probeName(int n) { return "zor.faultprobe" + std::to_string(n); }
    static std::string probeSource(int n) { return "tests/faults/" + probeName(n) + ".cpp"; }

    // The stale page is still there, byte for byte, still older than the plug-in file, and
    // alone in the docs folder.
    void expectUntouched(const fs::path& page) {
        EXPECT_EQ(read_file(page), stale_text);
        EXPECT_LT(fs::last_write_time(page), plugin_time);
        EXPECT_EQ(names_in(page.parent_path()), (std::set<std::string>{page.filename().string()}));
    }

    const fs::file_time_type plugin_time = fs::file_time_type::clock::now() - 1h;
    const std::string stale_text = "<stale page/>\n";
    fs::path externals;
    fs::path docs;
};

TEST_F(RegistrationFaultTest, NoPluginFileToBeFound) {
    EXPECT_EQ(registerProbe<1>(), "DOC UPDATE ERROR: file not found\n");
    expectRegistered<1>();
    EXPECT_FALSE(fs::exists(docs));
}

TEST_F(RegistrationFaultTest, ADocsFolderThatCannotBeCreated) {
    pluginFile(probeName(2));
    write_file(docs, "a file where the docs folder belongs");
    const std::string said = registerProbe<2>();
    EXPECT_EQ(said.rfind("DOC UPDATE ERROR: ", 0), 0u) << said;
    expectRegistered<2>();
    EXPECT_EQ(read_file(docs), "a file where the docs folder belongs");
}

TEST_F(RegistrationFaultTest, AReadOnlyPageIsLeftAsItIs) {
    pluginFile(probeName(3));
    const fs::path page = stalePage(probeName(3));
    fs::permissions(page, fs::perms{0444});
    EXPECT_EQ(registerProbe<3>(), "DOC UPDATE ERROR: failed to open file stream for refpage\n");
    expectRegistered<3>();
    expectUntouched(page);
}

TEST_F(RegistrationFaultTest, AFullDiskLeavesTheStalePage) {
#if defined(_WIN32)
    GTEST_SKIP() << "no limit on the size of a process's files";
#else
    pluginFile(probeName(4));
    const fs::path page = stalePage(probeName(4));
    std::string said;
    {
        const file_size_limit full{512}; // less than a page
        said = registerProbe<4>();
    }
    EXPECT_EQ(said, "DOC UPDATE ERROR: failed to write refpage\n");
    expectRegistered<4>();
    expectUntouched(page);
#endif
}

// Refuses every instance in its constructor, before the record holds an object. The prototype
// that registration builds is not refused.
struct constructor_refusing_probe : object<constructor_refusing_probe> {
    static inline int destroyed = 0;
    inlet<> left{this, "left"};
    inlet<> right{this, "right"};
    outlet<> out{this, "out"};
    constructor_refusing_probe() {
        if (host_handle())
            throw std::runtime_error("refused while built");
    }
    ~constructor_refusing_probe() override { ++destroyed; }
};

// Refuses the mode 1 in its setter, which runs in the last phase of instance creation, after
// the proxy inlet, the outlets and the attributes' qelems exist.
enum class probe_mode : std::int32_t { accepted, refused };

struct late_refusing_probe : object<late_refusing_probe> {
    static inline int destroyed = 0;
    inlet<> left{this, "left"};
    inlet<> right{this, "right"};
    outlet<> first{this, "first"};
    outlet<> second{this, "second"};
    attribute<probe_mode, threadsafe::no> mode{this,
                                               "mode",
                                               probe_mode::accepted,
                                               title{"Mode"},
                                               description{"0 is accepted, 1 refused."},
                                               setter{[](const atoms& args) -> atoms {
                                                   if (to_int32(args.front()) == 1)
                                                       throw std::runtime_error("mode 1 refused");
                                                   return args;
                                               }},
                                               std::vector<std::string>{"accepted", "refused"}};
    ~late_refusing_probe() override { ++destroyed; }
};

// The host promises a record of the class's size, not a zero-filled one: every case runs with
// the stand-in's zeros and with records filled past their header with a byte that is no zero.
const std::vector<std::optional<std::uint8_t>> record_fills = {std::nullopt, 0x01, 0xA5, 0xFF};

class InstanceFaultTest : public orvel_host::testing::HostSession {
protected:
    template <class T>
    static void registerProbe(const char* source_path) {
        registered<T>(source_path);
        T::destroyed = 0; // the prototype is gone
    }

    // Runs the case once per fill, each time in an empty patch.
    template <class Case>
    static void forEachFill(Case&& run_case) {
        for (const auto& fill : record_fills) {
            SCOPED_TRACE(fill ? "records filled with " + std::to_string(*fill) : "zero-filled records");
            orvel_host::reset();
            orvel_host::fill_new_records(fill);
            run_case();
        }
    }

    static void expectOnlyError(const std::string& text) {
        const auto lines = orvel_host::console_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].owner, nullptr);
        EXPECT_EQ(lines[0].text, text);
    }
};

TEST_F(InstanceFaultTest, ARuntimeErrorFromTheConstructorDestroysNothing) {
    registerProbe<constructor_refusing_probe>("tests/faults/zor.faultprobe.early.cpp");
    forEachFill([] {
        EXPECT_EQ(orvel_host::new_box("zor.faultprobe.early"), nullptr);
        EXPECT_EQ(constructor_refusing_probe::destroyed, 0) << "an object never built is never destroyed";
        EXPECT_TRUE(orvel_host::boxes().empty());
        EXPECT_EQ(orvel_host::pending_qelems(), 0u);
        expectOnlyError("refused while built");
    });
}

TEST_F(InstanceFaultTest, ARuntimeErrorFromAnAttributeArgumentGivesEverythingBack) {
    registerProbe<late_refusing_probe>("tests/faults/zor.faultprobe.late.cpp");
    forEachFill([] {
        late_refusing_probe::destroyed = 0;
        EXPECT_EQ(orvel_host::new_box("zor.faultprobe.late", orvel_host::parse_atoms("@mode 1")), nullptr);
        EXPECT_EQ(late_refusing_probe::destroyed, 1);
        EXPECT_TRUE(orvel_host::boxes().empty());
        EXPECT_EQ(orvel_host::pending_qelems(), 0u);
        expectOnlyError("mode 1 refused");

        orvel::t_object* box = orvel_host::new_box("zor.faultprobe.late", orvel_host::parse_atoms("@mode 0"));
        ASSERT_NE(box, nullptr) << "an accepted value makes a box";
        EXPECT_EQ(orvel_host::inlet_count(box), 2);
        EXPECT_EQ(orvel_host::outlet_count(box), 2);
        orvel_host::free_box(box);
        EXPECT_EQ(late_refusing_probe::destroyed, 2) << "a box that was made is destroyed when freed";
    });
}

} // namespace
} // namespace qnw::kelm::testing
