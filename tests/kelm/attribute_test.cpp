// Enumerated attributes: the default, limiting, names and numbers, sets that carry nothing,
// deferral to the main thread from the host's other threads, and what registration tells the
// host about each attribute.

#include "host_session.h"
#include "kelm_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qnw::kelm {
namespace {

using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;
using testing::object_of;
using testing::prototype;

// Drives enumerated attributes from both ends: values go in as host messages, box arguments,
// direct calls of set and assignments, and come back through the host's getter or from the
// attribute's own value. The fixture makes a new box of attributes_probe for each test, and the
// setter of legato keeps a log from which tests tell whether, with what and on which thread it was
// called. A set from another thread takes effect only when the test turns the host's main loop, so
// those tests look at the state before and after a turn. Tests that need no host record use a
// prototype instead. The last test compares the properties held by the registered classes with a
// table, order included.
orvel::t_atom_long as_integer(const orvel::t_atom& a) {
    return orvel::atom_getlong(&a);
}

// The file part gives the class its name, here kelm.test.attributes, which a later test uses to
// make a box directly.
constexpr const char* attributes_path = "tests/kelm.test.attributes.cpp";
constexpr const char* ui_path = "tests/kelm.test.ui_attributes.cpp";

// The numbers double as indexes into the title lists, so overlap = 1 is the title "Overlap". Keep
// both in the same order.
enum class mode : std::int32_t { none = 0, overlap = 1, retrigger = 2 };
// With no enumerators but a fixed underlying type, every 32-bit integer is a valid amount, which
// suits attributes that have no titles to limit them.
enum class amount : std::int32_t {};

const std::vector<std::string> mode_titles = {"None", "Overlap", "Retrigger"};
// A second list for the same enum. Its titles contain spaces, which shows why the range string has
// to quote them.
const std::vector<std::string> priority_titles = {"Last Note", "Low Note", "High Note"};

struct setter_call {
    std::vector<std::string> args; // each atom as text
    // Has to be noted inside the setter, since the calling thread cannot be found out afterwards.
    bool on_main_thread;
};

std::string text_of(const atom& a) {
    switch (a.type()) {
    case orvel::atomtype_long:
        return std::to_string(a.a_w.w_long);
    case orvel::atomtype_float:
        return "f" + std::to_string(a.a_w.w_float);
    case orvel::atomtype_sym:
        return symbol{a}.text();
    default:
        return "?";
    }
}

// A template so that the atoms a setter received and the atoms the host parsed are turned into
// text by the same rules and can be compared.
template <class Cells>
std::vector<std::string> texts_of(const Cells& list) {
    std::vector<std::string> texts;
    for (const orvel::t_atom& a : list)
        texts.push_back(text_of(atom{a}));
    return texts;
}

// "legato" has a setter that notes every call and answers what `reply` makes of the values
// (the values themselves when it is empty); "plain" has titles and no setter; "count" has
// neither. The others show one registration property each.
struct attributes_probe : object<attributes_probe> {
    inlet<> left{this, "left"};

    // Declared, like calls and reply, before legato: members are built in this order, so a setter
    // call made while legato is being built finds them ready. The lock also keeps the log intact
    // if setter calls ever arrive on several threads at once, so a test can report the wrong
    // thread.
    std::mutex calls_mutex;
    std::vector<setter_call> calls;
    function reply;

    // Returns a copy taken under the lock, so tests can index and walk it while further sets
    // arrive. It does not grow afterwards; call again to see new entries.
    std::vector<setter_call> setter_calls() {
        const std::lock_guard<std::mutex> lock{calls_mutex};
        return calls;
    }

    // The default is overlap and not none, so a default that was never applied would show as 0
    // instead of 1.
    attribute<mode, threadsafe::no> legato{
        this,
        "legato",
        mode::overlap,
        title{"Legato Mode"},
        description{"How notes overlap."},
        setter{[this](const atoms& args) {
            {
                // The inner block ends the lock before reply runs. The mutex is not recursive, so
                // a reply that read the log under the same lock would otherwise hang.
                const std::lock_guard<std::mutex> lock{calls_mutex};
                calls.push_back({texts_of(args), orvel::systhread_ismainthread() != 0});
            }
            return reply ? reply(args) : args;
        }},
        mode_titles};
    attribute<mode, threadsafe::no> plain{this, "plain", mode::none, title{"Plain"}, description{""}, mode_titles};
    attribute<amount, threadsafe::no> count{this, "count", amount{0}, title{"Count"}, description{""}};
    // Same enum and default as count; only the name and title differ, yet registration is expected
    // to give this one the font style.
    attribute<amount, threadsafe::no> fontname{this, "fontname", amount{0}, title{"Font"}, description{""}};
    attribute<mode, threadsafe::no> locked{this, "locked", mode::none, title{"Locked"}, description{""}, mode_titles};
    attribute<mode, threadsafe::no> hidden{this, "hidden", mode::none, title{"Hidden"}, description{""}, mode_titles};
    attribute<mode, threadsafe::no> sorted{this, "sorted", mode::none, title{"Sorted"}, description{""}, mode_titles};
    attribute<amount, threadsafe::no> clock{this, "clock", amount{0}, title{"Clock Time"}, description{""}};
    attribute<amount, threadsafe::no> answered{this, "answered", amount{0}, title{"Answered"}, description{""}};

    // The body runs once all attributes are built. Registration builds an instance of the class as
    // its prototype, so what is assigned here is in place when the host is told about the
    // attributes.
    attributes_probe() {
        locked.readonly = true;
        hidden.visibility = 2;
        sorted.category = symbol{"Behaviour"};
        sorted.order = 3;
        clock.style = style::time;
        // Two atoms of different types, which a single stored integer could not produce, so a read
        // that skips the getter is noticed.
        answered.getter = [] { return atoms{atom{"custom"}, atom{2}}; };
    }
};

struct ui_probe : object<ui_probe> {
    attribute<mode, threadsafe::no> shown{this, "shown", mode::none, title{"Shown"}, description{""}, mode_titles};
    bool is_ui_class() const override { return true; }
};

// A video-matrix class applies values on the thread that sets them.
struct glint_probe : object<glint_probe> {
    // Atomic because the setter may write it on the timer thread. It stands before plane so that
    // its initialiser cannot overwrite what a setter call during construction has stored.
    std::atomic<bool> applied_off_main{false};
    attribute<mode, threadsafe::no> plane{this,
                                          "plane",
                                          mode::none,
                                          title{"Plane"},
                                          description{""},
                                          setter{[this](const atoms& args) {
                                              // The flag is raised and never lowered, so later
                                              // calls on the main thread cannot hide an earlier
                                              // one made elsewhere.
                                              if (!orvel::systhread_ismainthread())
                                                  applied_off_main = true;
                                              return args;
                                          }},
                                          mode_titles};
    bool is_glint_class() const override { return true; }
};

class Attribute : public HostSession {
protected:
    // The host session has to be up before a box can be made. A failed assertion here makes gtest
    // skip the test body, so tests may use box without checking it.
    void SetUp() override {
        HostSession::SetUp();
        box = testing::new_box<attributes_probe>(attributes_path);
        ASSERT_NE(box, nullptr);
    }

    // Looks the object up from box on each call, so it must not be used once a test has freed the
    // box.
    attributes_probe& object() { return object_of<attributes_probe>(box); }

    // An empty answer returns -1000, a number no test expects, so the caller's comparison fails
    // too and front() is not called on an empty list.
    orvel::t_atom_long read(const std::string& name) {
        const auto value = orvel_host::get_attribute(box, name);
        EXPECT_EQ(value.size(), 1u) << name;
        return value.empty() ? -1000 : as_integer(value.front());
    }

    // Sets through the host, as a message named after the attribute does.
    void set(const std::string& name, const std::string& values, orvel_host::thread from = orvel_host::thread::main) {
        // The values are parsed from text, so "2" arrives as an integer, "2.9" as a float and
        // Overlap as a symbol.
        orvel_host::send(box, 0, name, orvel_host::parse_atoms(values), from);
    }

    orvel::t_object* box = nullptr;
};

// Exactly one call is expected, carrying overlap as the integer 1, and no turn of the main loop is
// needed for it.
TEST_F(Attribute, TheDefaultGoesThroughTheSetterOnceWhenBuiltOnTheMainThread) {
    const auto calls = object().setter_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
    EXPECT_TRUE(calls[0].on_main_thread);
    EXPECT_EQ(object().legato.value.load(), mode::overlap);
    EXPECT_EQ(read("legato"), 1);
    EXPECT_EQ(read("plain"), 0);
}

// The log should hold the default 1 first and then the argument 2. A name works as an argument
// too: Retrigger sets plain to 2.
TEST_F(Attribute, BoxArgumentsReachTheAttributesAfterTheDefault) {
    orvel::t_object* other = testing::new_box<attributes_probe>(attributes_path, "@legato 2 @plain Retrigger @count");
    ASSERT_NE(other, nullptr);
    attributes_probe& o = object_of<attributes_probe>(other);
    const auto calls = o.setter_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"2"});
    EXPECT_EQ(o.legato.value.load(), mode::retrigger);
    EXPECT_EQ(o.plain.value.load(), mode::retrigger);
    EXPECT_EQ(o.count.value.load(), amount{0}) << "an attribute argument without values changes nothing";
}

// Three attributes take the same input: plain has titles, legato has titles and a setter, count
// has neither. Titles limit the value to 0 to 2, the last index; without them it runs from 0 to
// the largest 32-bit integer.
TEST_F(Attribute, NumbersAreLimitedOnTheFullHostInteger) {
    struct row {
        const char* values;
        orvel::t_atom_long with_titles;
        orvel::t_atom_long without_titles;
    };
    const orvel::t_atom_long int32_max = std::numeric_limits<std::int32_t>::max();
    // Fractions are cut off, not rounded, so 2.9 gives 2. Numbers far outside the integer range,
    // such as 1e300, end at the nearer limit, and of several atoms only the first counts, so "1 0
    // 2" gives 1.
    const std::vector<row> rows = {
        {"1", 1, 1},
        {"5", 2, 5},
        {"-3", 0, 0},
        {"2147483647", 2, int32_max},
        {"4294967297", 2, int32_max}, // 2^32 + 1: 1 if it were narrowed first
        {"-4294967295", 0, 0},        // -(2^32) + 1: 1 if it were narrowed first
        {"99999999999999999999", 2, int32_max},
        {"1.7", 1, 1},
        {"2.9", 2, 2},
        {"-0.5", 0, 0},
        {"-1e300", 0, 0},
        {"1e300", 2, int32_max},
        {"1 0 2", 1, 1},
    };
    // All three go back to 0 before each row, so a value left over from the row before cannot pass
    // for this row's result.
    for (const row& r : rows) {
        set("plain", "0");
        set("count", "0");
        set("legato", "0");
        set("plain", r.values);
        set("count", r.values);
        set("legato", r.values);
        EXPECT_EQ(read("plain"), r.with_titles) << r.values;
        EXPECT_EQ(read("legato"), r.with_titles) << r.values << " through the setter";
        EXPECT_EQ(read("count"), r.without_titles) << r.values << " without titles";
        // Limiting comes after the setter: for "5" it is handed 5, although the stored value
        // becomes 2.
        EXPECT_EQ(object().setter_calls().back().args, texts_of(orvel_host::parse_atoms(r.values)))
            << "the setter sees every value as given";
    }
}

TEST_F(Attribute, ANameSetsTheTitlesIndexOnlyWithoutASetter) {
    struct row {
        const char* values;
        orvel::t_atom_long plain;
    };
    // Each row starts from 2, so 2 after an unknown name means nothing changed. Matching is exact:
    // "overlap" in lower case fails, and so does a title from the other list. In "Retrigger None"
    // the first atom decides.
    const std::vector<row> rows = {
        {"Overlap", 1}, {"Retrigger", 2},    {"None", 0},           {"Bogus", 2},
        {"overlap", 2}, {"\"Low Note\"", 2}, {"Retrigger None", 2},
    };
    for (const row& r : rows) {
        set("plain", "2");
        set("plain", r.values);
        EXPECT_EQ(read("plain"), r.plain) << r.values;
    }

    set("count", "4");
    set("count", "Overlap");
    EXPECT_EQ(read("count"), 4) << "no titles: a name changes nothing";

    set("legato", "Overlap");
    // The setter is handed the symbol itself, not the index 1 that plain would have looked up for
    // it.
    EXPECT_EQ(object().setter_calls().back().args, std::vector<std::string>{"Overlap"});
    EXPECT_EQ(read("legato"), 0) << "the value is the host's integer of the setter's result, not a title";
}

TEST_F(Attribute, TheValueIsWhatTheSetterReturns) {
    // The set sends 0 and the setter answers 2, so a stored 2 can only have come from the answer.
    object().reply = [](const atoms&) { return atoms{atom{2}}; };
    set("legato", "0");
    EXPECT_EQ(read("legato"), 2);
    // The first atom, 9, is cut to the last title index 2, and the second atom is ignored.
    object().reply = [](const atoms&) { return atoms{atom{9}, atom{0}}; };
    set("legato", "0");
    EXPECT_EQ(read("legato"), 2) << "limited";
    // 0.9 becomes 0 and not 1. Sending 2 makes an ignored answer visible, since the value would
    // then stay 2.
    object().reply = [](const atoms&) { return atoms{atom{0.9}}; };
    set("legato", "2");
    EXPECT_EQ(read("legato"), 0);
}

TEST_F(Attribute, SetsThatCarryNoValueChangeNothing) {
    set("legato", "2");
    // The log already holds the default and the set above, so the checks compare against this
    // count instead of a fixed number.
    const std::size_t calls_before = object().setter_calls().size();
    set("legato", "");
    // Calls the attribute directly with an empty list, so the rule is checked in the attribute
    // itself and not only on the way through the host.
    object().legato.set({}, false, false);
    EXPECT_EQ(object().setter_calls().size(), calls_before) << "no value, no setter call";
    EXPECT_EQ(read("legato"), 2);

    object().reply = [](const atoms&) { return atoms{}; };
    set("legato", "0");
    EXPECT_EQ(object().setter_calls().size(), calls_before + 1);
    EXPECT_EQ(read("legato"), 2) << "a setter that returns nothing keeps the value";
    // Without a reply the setter passes its values through again, which the deferred sets below
    // rely on.
    object().reply = {};

    set("legato", "1", orvel_host::thread::timer);
    set("legato", "", orvel_host::thread::timer);
    // Both timer sets wait until this turn. The value was 2 until now, so reading 1 afterwards
    // shows that the first of them survived.
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(read("legato"), 1) << "an empty set does not replace the value waiting for the main thread";
}

TEST_F(Attribute, ReadsAnswerTheValueOrTheGetter) {
    set("count", "17");
    // Converting the attribute to atoms gives its value as a single integer atom. The type is
    // checked before the union member w_long is read.
    const atoms value = object().count;
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].type(), orvel::atomtype_long);
    EXPECT_EQ(value[0].a_w.w_long, 17);

    // The stored value of answered is still 0, but a getter replaces the whole answer, both its
    // length and its types.
    const auto answered = orvel_host::get_attribute(box, "answered");
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(symbol{orvel::atom_getsym(&answered[0])}, symbol{"custom"});
    EXPECT_EQ(as_integer(answered[1]), 2);
}

TEST_F(Attribute, AReadOnlyAttributeRefusesSetsUnlessForced) {
    // The last argument forces the set: with false the value stays none, with true the same call
    // stores 2.
    object().locked.set(atoms{atom{2}}, false, false);
    EXPECT_EQ(object().locked.value.load(), mode::none);
    object().locked.set(atoms{atom{2}}, false, true);
    EXPECT_EQ(object().locked.value.load(), mode::retrigger);
    set("locked", "1");
    EXPECT_EQ(object().locked.value.load(), mode::retrigger);
    // One error in total, so the direct set refused earlier wrote nothing to the console; only the
    // host's refusal did.
    EXPECT_EQ(console_errors().size(), 1u) << "the host refuses it with a console error";
}

TEST_F(Attribute, AssignmentSetsThroughTheHostAndApplies) {
    attributes_probe& o = object();
    // Assignment returns the attribute itself and not a copy, which the comparison of addresses
    // confirms.
    attribute<mode, threadsafe::no>& returned = (o.legato = atoms{atom{2}});
    EXPECT_EQ(&returned, &o.legato);
    EXPECT_EQ(o.legato.value.load(), mode::retrigger);
    EXPECT_EQ(o.setter_calls().back().args, std::vector<std::string>{"2"});

    prototype<attributes_probe> unmade; // its class is registered, but it has no record
    // SetUp has registered the class already. The default is overlap, so ending at none shows that
    // the assignment was applied even without a record.
    unmade->legato = atoms{atom{0}};
    EXPECT_EQ(unmade->legato.value.load(), mode::none);
}

TEST_F(Attribute, SetsOffTheMainThreadAreDeferredAndTheLatestWins) {
    // Both kinds of foreign thread must behave alike. Each round first sets 0 on the main thread,
    // which is applied at once and gives a known start.
    for (const orvel_host::thread from : {orvel_host::thread::timer, orvel_host::thread::other}) {
        set("legato", "0");
        const std::size_t calls_before = object().setter_calls().size();
        set("legato", "1", from);
        set("legato", "2", from);
        EXPECT_EQ(object().setter_calls().size(), calls_before) << "nothing applied off the main thread";
        EXPECT_EQ(read("legato"), 0);
        // Two sets leave a single queued call: the second replaces the waiting value instead of
        // queueing another.
        EXPECT_EQ(orvel_host::pending_qelems(), 1u);

        orvel_host::run_main_loop_turn();
        const auto calls = object().setter_calls();
        ASSERT_EQ(calls.size(), calls_before + 1) << "1 is never applied";
        EXPECT_EQ(calls.back().args, std::vector<std::string>{"2"});
        EXPECT_TRUE(calls.back().on_main_thread);
        EXPECT_EQ(read("legato"), 2);
        EXPECT_EQ(orvel_host::pending_qelems(), 0u);
    }
}

TEST_F(Attribute, ADefaultSetOffTheMainThreadWaitsForTheMainThread) {
    orvel::t_object* other = nullptr;
    // The whole box is built on the timer thread. The class was registered by SetUp, so its name
    // is enough here.
    orvel_host::run_on(orvel_host::thread::timer, [&] { other = orvel_host::new_box("kelm.test.attributes", {}); });
    ASSERT_NE(other, nullptr);
    attributes_probe& o = object_of<attributes_probe>(other);
    // Even the default has not reached the setter yet; compare the box built on the main thread,
    // where it is logged at once.
    EXPECT_TRUE(o.setter_calls().empty());
    orvel_host::run_main_loop_until_idle();
    const auto calls = o.setter_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
    EXPECT_TRUE(calls[0].on_main_thread);
    EXPECT_EQ(o.legato.value.load(), mode::overlap);
    EXPECT_EQ(o.plain.value.load(), mode::none);
}

TEST_F(Attribute, ADeferredSetDiesWithItsObject) {
    set("legato", "2", orvel_host::thread::timer);
    // Makes sure a set is really waiting; otherwise the zero after freeing the box would prove
    // nothing.
    ASSERT_EQ(orvel_host::pending_qelems(), 1u);
    orvel_host::free_box(box);
    // The object is gone, so the fixture must not keep a pointer to it.
    box = nullptr;
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);
    // A call still queued for the freed object would run here and touch released memory.
    orvel_host::run_main_loop_turn();
}

TEST_F(Attribute, AVideoMatrixClassAppliesOnTheSettingThread) {
    prototype<glint_probe> object;
    // The attribute is declared threadsafe::no just like legato, yet no turn of the main loop
    // follows: the value and the flag must be right as soon as this returns.
    orvel_host::run_on(orvel_host::thread::timer, [&] { object->plane.set(atoms{atom{2}}, false, false); });
    EXPECT_EQ(object->plane.value.load(), mode::retrigger);
    EXPECT_TRUE(object->applied_off_main);
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);
}

TEST_F(Attribute, SetsRacingTheMainLoopApplyOnlyNewerValuesOnTheMainThread) {
    constexpr int writers = 2;
    constexpr int sets_each = 2000;
    const std::size_t calls_before = object().setter_calls().size();
    // Counts the writers still at work, so the main thread knows how long to keep turning the
    // loop.
    std::atomic<int> running{writers};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([this, w, &running] {
            // Only the first atom becomes the value. The writer and index travel along because the
            // setter sees every atom, which lets the log show exactly which sets were applied.
            for (int i = 0; i < sets_each; ++i)
                orvel_host::set_attribute(
                    box, "legato", {orvel_host::make_int(i % 3), orvel_host::make_int(w), orvel_host::make_int(i)});
            --running;
        });
    // Turning the loop while the writers run is the point of the test: values are taken out while
    // new ones are stored.
    while (running > 0)
        orvel_host::run_main_loop_turn();
    for (std::thread& t : threads)
        t.join();
    // A writer's last set may still be waiting when the loop above ends, so the queue is drained
    // before the log is read.
    orvel_host::run_main_loop_until_idle();

    const auto calls = object().setter_calls();
    const std::size_t applied = calls.size() - calls_before;
    EXPECT_GE(applied, 1u);
    // Of the 4000 sets many may be replaced before a turn reaches them, so only the bounds are
    // fixed, not the number.
    EXPECT_LE(applied, std::size_t{writers} * sets_each);
    // Starts at -1 so that index 0 counts as newer.
    std::vector<int> last_seen(writers, -1);
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
        ASSERT_TRUE(calls[i].on_main_thread);
        ASSERT_EQ(calls[i].args.size(), 3u);
        const int writer = std::stoi(calls[i].args[1]);
        const int index = std::stoi(calls[i].args[2]);
        // Order is checked for each writer separately, since nothing says how sets of different
        // writers follow each other.
        EXPECT_GT(index, last_seen[writer]) << "an older value never follows a newer one";
        last_seen[writer] = index;
    }
    // Whichever writer finishes last, its final index is 1999, so the last applied set must carry
    // it, and the value must be 1999 % 3 = 1.
    const auto& last = calls.back().args;
    EXPECT_EQ(last[2], std::to_string(sets_each - 1)) << "the most recent set is applied last";
    EXPECT_EQ(read("legato"), (sets_each - 1) % 3);
}

struct priorities_probe : object<priorities_probe> {
    attribute<mode, threadsafe::no> priority{
        this, "priority", mode::none, title{"Priority Mode"}, description{""}, priority_titles};
    attribute<amount, threadsafe::no> untitled{this, "untitled", amount{0}, title{"Untitled"}, description{""}};
};

TEST_F(Attribute, TheRangeQuotesEachTitleFollowedByASpace) {
    prototype<priorities_probe> object;
    const std::string range = object->priority.range_string();
    EXPECT_EQ(range, "\"Last Note\" \"Low Note\" \"High Note\" ");
    // Each title takes two quotes and a space on top of its letters: 12 + 11 + 12 = 35, the
    // trailing space included.
    EXPECT_EQ(range.size(), 35u);
    EXPECT_EQ(object->untitled.range_string(), "");
    EXPECT_EQ(range_string_item(object->priority, mode::retrigger), "High Note");
    EXPECT_EQ(range_string_item(object->untitled, amount{42}), "42");
    // 3 is one past the last title. The enum has a fixed underlying type, so the cast itself is
    // valid and the lookup has to refuse the number.
    EXPECT_THROW(range_string_item(object->priority, static_cast<mode>(3)), std::out_of_range);
}

// Returns a pointer into info, so info must outlive it, or null when no attribute has exactly this
// name.
const orvel_host::attribute_info* find_attribute(const orvel_host::class_info& info, const std::string& name) {
    for (const auto& a : info.attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

// Each property as "name:type=value": the raw text for properties given as text, else the atoms.
std::vector<std::string> properties_of(const orvel_host::attribute_info& a) {
    std::vector<std::string> properties;
    for (const auto& p : a.properties) {
        std::string value;
        if (p.text) {
            value = *p.text;
        } else {
            // Several atoms are joined by single spaces, with none before the first.
            for (const auto& cell : p.atoms)
                value += (value.empty() ? "" : " ") + text_of(atom{cell});
        }
        properties.push_back(p.name + ":" + p.type + "=" + value);
    }
    return properties;
}

TEST_F(Attribute, RegistrationTellsTheHostAboutEachAttribute) {
    const orvel_host::class_info info = orvel_host::describe(testing::registered<attributes_probe>(attributes_path));
    const std::string mode_range = "\"None\" \"Overlap\" \"Retrigger\" ";
    struct row {
        const char* name;
        long flags;
        std::vector<std::string> properties;
    };
    // Properties are compared as ordered lists, so the order of the registration calls counts: the
    // font style comes before order, while the enumindex style comes after it.
    const std::vector<row> rows = {
        {"legato",
         0,
         {"label:symbol=Legato Mode", "order:long=0", "style:symbol=enumindex", "enumvals:atom=" + mode_range}},
        {"plain", 0, {"label:symbol=Plain", "order:long=0", "style:symbol=enumindex", "enumvals:atom=" + mode_range}},
        {"count", 0, {"label:symbol=Count", "order:long=0"}},
        {"fontname", 0, {"label:symbol=Font", "style:symbol=font", "order:long=0"}},
        {"locked",
         orvel::attr_flag_readonly,
         {"label:symbol=Locked", "order:long=0", "style:symbol=enumindex", "enumvals:atom=" + mode_range}},
        {"sorted",
         0,
         {"label:symbol=Sorted", "category:symbol=Behaviour", "order:long=3", "style:symbol=enumindex",
          "enumvals:atom=" + mode_range}},
    };
    for (const row& r : rows) {
        const orvel_host::attribute_info* a = find_attribute(info, r.name);
        ASSERT_NE(a, nullptr) << r.name;
        // A 32-bit enum is still announced to the host with the type name long, with or without
        // titles.
        EXPECT_EQ(a->type, "long") << r.name;
        EXPECT_EQ(a->flags, r.flags) << r.name;
        EXPECT_TRUE(a->has_getter && a->has_setter) << r.name << " is read and written through the framework";
        EXPECT_EQ(properties_of(*a), r.properties) << r.name;
    }
    EXPECT_EQ(find_attribute(info, "hidden"), nullptr) << "visibility 2 keeps it out of the class";

    const orvel_host::attribute_info* clock = find_attribute(info, "clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->type, "time");
    EXPECT_EQ(clock->title, "Clock Time");
    // The time style changes the attribute's type and leaves it without the framework's getter and
    // setter, unlike count, which has the same enum.
    EXPECT_FALSE(clock->has_getter || clock->has_setter);

    const orvel_host::class_info ui = orvel_host::describe(testing::registered<ui_probe>(ui_path));
    const orvel_host::attribute_info* shown = find_attribute(ui, "shown");
    ASSERT_NE(shown, nullptr);
    // The list matches that of plain apart from the label and the final save property, which comes
    // with a class that reports itself as a UI class.
    EXPECT_EQ(properties_of(*shown),
              (std::vector<std::string>{"label:symbol=Shown", "order:long=0", "style:symbol=enumindex",
                                        "enumvals:atom=" + mode_range, "save:long=1"}));
}

} // namespace
} // namespace qnw::kelm
