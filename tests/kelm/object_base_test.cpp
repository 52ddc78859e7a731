// The object base: who hands the host record to the host, the proxy inlets and host outlets an
// instance gets, creation arguments, the outlet thread gates and the qelem every outlet carries.

#include "host_session.h"
#include "kelm_objects.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qnw::kelm {
namespace {

using orvel_host::testing::HostSession;
using testing::new_box;
using testing::object_of;
using testing::prototype;

// Each path belongs to one probe class and is used with that class throughout. The creation name
// checked below, kelm.test.arguments, is the third path without its folder and ".cpp".
constexpr const char* one_inlet_path = "tests/kelm.test.one_inlet.cpp";
constexpr const char* ports_path = "tests/kelm.test.ports.cpp";
constexpr const char* arguments_path = "tests/kelm.test.arguments.cpp";

struct one_inlet_probe : object<one_inlet_probe> {
    inlet<> only{this, "only"};
};

// Three inlets, an untyped and a typed outlet. "integer" records the inlet each integer came
// in by; "emit" sends its atoms through the note outlet, noting after each send how much a
// box downstream had received by then.
struct ports_probe : object<ports_probe> {
    // Declaration order gives the inlet numbers, so left, middle and right are 0, 1 and 2.
    // Reordering these members would change what the tests expect in received.
    inlet<> left{this, "left"};
    inlet<> middle{this, "middle", "int"};
    inlet<> right{this, "right"};
    outlet<> note{this, "note"};
    outlet<> velocity{this, "velocity", "int"};

    std::vector<std::pair<long, orvel::t_atom_long>> received; // inlet, value
    // Set by a test to the object of the connected box. While it is null, emit notes 0 after each
    // send.
    const ports_probe* downstream = nullptr;
    std::vector<std::size_t> downstream_after_send;
    // Lets a test compare the thread that ran emit with the thread on which the values left the
    // outlet.
    std::thread::id emitted_on;

    // The inlet number has to be asked for while the message is being handled, since the arguments
    // don't carry it. at(0) throws on an empty list where an index would read past its end.
    message<> integer{this, "integer", "", [this](const atoms& args) {
                          received.emplace_back(orvel::proxy_getinlet(host_handle()), orvel::atom_getlong(&args.at(0)));
                          return atoms{};
                      }};
    // The downstream count is read straight after each send. A send that was merely queued would
    // leave the count behind by then.
    message<> emit{this, "emit", "", [this](const atoms& args) {
                       emitted_on = std::this_thread::get_id();
                       for (const atom& a : args) {
                           note.send(orvel::atom_getlong(&a));
                           downstream_after_send.push_back(downstream ? downstream->received.size() : 0);
                       }
                       return atoms{};
                   }};
};

// Three declared arguments, the middle one without an action. Each action notes what it got
// and the state of the object while it ran.
struct arguments_probe : object<arguments_probe> {
    // A snapshot taken inside the action, because the flags and the outlet have changed by the
    // time new_box returns to the test.
    struct seen {
        std::size_t position;
        atom value;
        bool initializing;
        bool initialized;
        bool outlet_exists;
    };
    std::vector<seen> arguments_seen;
    outlet<> out{this, "out"};

    // The position is captured by value and fixed by the caller, so it must be kept in step with
    // the order in which the arguments are declared.
    argument::action_function noting(std::size_t position) {
        return [this, position](const atom& value) {
            arguments_seen.push_back({position, value, initializing, initialized, out.instance != nullptr});
        };
    }
    argument first{this, "first", "", false, "int", noting(0)};
    // Takes up position 1 without noting anything, so a second atom is used up here and the third
    // one still goes to the argument after it.
    argument silent{this, "silent", ""};
    argument third{this, "third", "", false, "symbol", noting(2)};
};

using ObjectBase = HostSession;

TEST_F(ObjectBase, AnInstanceMadeByTheHostHandsItsRecordToTheHost) {
    orvel::t_object* box = new_box<ports_probe>(ports_path);
    ASSERT_NE(box, nullptr);
    const ports_probe& object = object_of<ports_probe>(box);
    EXPECT_EQ(object.host_object, box);
    EXPECT_EQ(object.marker, instance_marker);
    EXPECT_EQ(object.host_handle(), box);

    // The record went to the one object built inside it, and to nothing built afterwards.
    const prototype<one_inlet_probe> later;
    // A prototype built after the box has no record, which shows that the box's record was not
    // left waiting for the next object.
    EXPECT_EQ(later->host_handle(), nullptr);
}

TEST_F(ObjectBase, AnObjectBuiltOutsideAnyRecordHandsNullToTheHost) {
    // Both fill values must lead to the same null record and zero marker. int{fill} makes the
    // failure text show a number where a character would be printed.
    for (const unsigned char fill : {0x00, 0xA5}) {
        prototype<ports_probe> object{fill};
        EXPECT_EQ(object->host_object, nullptr) << "fill " << int{fill};
        EXPECT_EQ(object->marker, 0);
        EXPECT_EQ(object->host_handle(), nullptr);

        // Called by hand, since no host builds this object. Without a record both calls have to
        // leave the instances null and create no box.
        object->create_inlets();
        object->create_outlets();
        for (const inlet_base* i : object->inlets)
            EXPECT_EQ(i->instance, nullptr) << "no proxy without a record";
        for (const outlet_base* o : object->outlets)
            EXPECT_EQ(o->instance, nullptr) << "no host outlet without a record";
    }
    EXPECT_TRUE(orvel_host::boxes().empty());
}

TEST_F(ObjectBase, OnlyTheFirstObjectBuiltInAConstructionScopeTakesTheRecord) {
    // Only its address matters here: the test compares pointers and makes no box from it.
    orvel::t_object record{};
    {
        // Offers the record for as long as this scope lasts. The first object takes it, so the
        // second finds nothing although the scope is still open.
        const instance_construction construction{&record};
        const prototype<one_inlet_probe> first;
        const prototype<one_inlet_probe> second;
        EXPECT_EQ(first->host_handle(), &record);
        EXPECT_EQ(second->host_object, nullptr);
        EXPECT_EQ(second->marker, 0);
    }
    { const instance_construction unused{&record}; }
    const prototype<one_inlet_probe> after;
    EXPECT_EQ(after->host_object, nullptr) << "a scope in which nothing was built leaves nothing behind";
}

TEST_F(ObjectBase, EveryInletButTheLeftmostGetsAProxy) {
    orvel::t_object* single = new_box<one_inlet_probe>(one_inlet_path);
    EXPECT_EQ(orvel_host::inlet_count(single), 1);
    // The box reports one inlet and yet there is no proxy, because the record itself serves as the
    // leftmost one.
    EXPECT_EQ(object_of<one_inlet_probe>(single).only.instance, nullptr);

    orvel::t_object* box = new_box<ports_probe>(ports_path);
    ports_probe& object = object_of<ports_probe>(box);
    EXPECT_EQ(orvel_host::inlet_count(box), 3);
    EXPECT_EQ(object.left.instance, nullptr) << "inlet 0 is the record itself";
    EXPECT_NE(object.middle.instance, nullptr);
    EXPECT_NE(object.right.instance, nullptr);
    EXPECT_NE(object.middle.instance, object.right.instance);

    // The value is 10 plus the inlet number, so inlet 1 gets 11. A message arriving by the wrong
    // inlet would show up as a mismatched pair such as {0, 11}.
    for (long inlet = 0; inlet < 3; ++inlet)
        orvel_host::send_int(box, inlet, 10 + inlet);
    const std::vector<std::pair<long, orvel::t_atom_long>> expected = {{0, 10}, {1, 11}, {2, 12}};
    EXPECT_EQ(object.received, expected);
}

TEST_F(ObjectBase, OutletsAreLeftToRightInDeclarationOrderWithTheirTypes) {
    orvel::t_object* box = new_box<ports_probe>(ports_path);
    ports_probe& object = object_of<ports_probe>(box);
    ASSERT_EQ(orvel_host::outlet_count(box), 2);
    EXPECT_EQ(orvel_host::outlet_type(box, 0), std::nullopt) << "an empty type text is untyped";
    EXPECT_EQ(orvel_host::outlet_type(box, 1), std::optional<std::string>{"int"});
    // The queue of each outlet must point at the host outlet of that same outlet, which exists
    // only once the box has been made.
    EXPECT_EQ(object.note.queue.handle, object.note.instance);
    EXPECT_EQ(object.velocity.queue.handle, object.velocity.instance);

    orvel_host::outlet_recorder recorder;
    // Different values through the two outlets, so swapped outlets would show in the record as
    // well as a swapped order.
    object.note.send(60);
    object.velocity.send(100);
    const auto values = recorder.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].outlet, 0);
    EXPECT_EQ(values[0].value, 60);
    EXPECT_EQ(values[1].outlet, 1);
    EXPECT_EQ(values[1].value, 100);
}

TEST_F(ObjectBase, SendsOffTheMainThreadGoOutAtOnceInCallOrder) {
    orvel::t_object* source = new_box<ports_probe>(ports_path);
    orvel::t_object* sink = new_box<ports_probe>(ports_path);
    // Outlet 0 goes to inlet 1, so the sink must record 1 as the inlet number with each value.
    orvel_host::connect(source, 0, sink, 1);
    ports_probe& emitter = object_of<ports_probe>(source);
    emitter.downstream = &object_of<ports_probe>(sink);

    std::mutex mutex;
    std::vector<std::pair<orvel::t_atom_long, std::thread::id>> observed;
    // The observer runs on the thread that sends, not on the test's own thread, hence the lock
    // around the shared list.
    orvel_host::observe_outlets([&](const orvel_host::sent_value& v) {
        const std::lock_guard<std::mutex> lock{mutex};
        observed.emplace_back(v.value, std::this_thread::get_id());
    });
    orvel_host::send(source, 0, "emit", orvel_host::parse_atoms("7 0 -1"), orvel_host::thread::other);
    // The observer refers to the local mutex and list, so it is removed before they go out of
    // scope, and ahead of the ASSERT below, which can leave the test early.
    orvel_host::observe_outlets(nullptr);

    ASSERT_EQ(observed.size(), 3u);
    for (const auto& [value, thread] : observed)
        EXPECT_EQ(thread, emitter.emitted_on) << value << " left on the sending thread";
    // Without this check the loop above would also pass if everything had run on the test's own
    // thread.
    EXPECT_NE(emitter.emitted_on, std::this_thread::get_id());
    EXPECT_EQ(observed[0].first, 7);
    EXPECT_EQ(observed[1].first, 0);
    EXPECT_EQ(observed[2].first, -1);
    // Three sends with the sink's count read after each: 1, 2, 3 means each value had arrived
    // before the next was sent. Delivery after the handler had ended would give 0, 0, 0.
    EXPECT_EQ(emitter.downstream_after_send, (std::vector<std::size_t>{1, 2, 3})) << "each send returns delivered";
    const std::vector<std::pair<long, orvel::t_atom_long>> expected = {{1, 7}, {1, 0}, {1, -1}};
    EXPECT_EQ(object_of<ports_probe>(sink).received, expected);
    EXPECT_EQ(orvel_host::pending_qelems(), 0u) << "nothing goes through the outlet's queue";
}

TEST_F(ObjectBase, ArgumentsWithAnActionGetTheAtomAtTheirPosition) {
    struct row {
        const char* box_arguments;
        std::vector<std::pair<std::size_t, std::string>> expected;
    };
    // With "5 6" the 6 falls to the silent argument, so just {0, "5"} is noted. In the longer row
    // 8 and 9 lie past the three declared arguments and are ignored. In the last row "@out" ends
    // the arguments; if it counted as one, the 1 after it would sit at position 2 and be noted.
    const std::vector<row> rows = {
        {"", {}},
        {"5", {{0, "5"}}},
        {"5 6", {{0, "5"}}},
        {"5 6 seven", {{0, "5"}, {2, "seven"}}},
        {"5 6 seven 8 9", {{0, "5"}, {2, "seven"}}},
        {"5 @out 1", {{0, "5"}}},
    };
    // Brings integers and symbols to one text form, so a single expected list can hold both 5 and
    // seven.
    const auto text = [](const atom& a) {
        return a.type() == orvel::atomtype_sym ? symbol{a}.text() : std::to_string(orvel::atom_getlong(&a));
    };
    for (const row& r : rows) {
        orvel::t_object* box = new_box<arguments_probe>(arguments_path, r.box_arguments);
        ASSERT_NE(box, nullptr) << r.box_arguments;
        const arguments_probe& object = object_of<arguments_probe>(box);
        std::vector<std::pair<std::size_t, std::string>> got;
        for (const auto& s : object.arguments_seen) {
            got.emplace_back(s.position, text(s.value));
            EXPECT_TRUE(s.initializing) << r.box_arguments;
            EXPECT_FALSE(s.initialized) << r.box_arguments;
            EXPECT_FALSE(s.outlet_exists) << "arguments come before the host outlets";
        }
        EXPECT_EQ(got, r.expected) << '"' << r.box_arguments << '"';
        // By now creation is over and both flags have the opposite values to those the actions
        // saw.
        EXPECT_FALSE(object.initializing);
        EXPECT_TRUE(object.initialized);
        EXPECT_EQ(object.creation_name, symbol{"kelm.test.arguments"});
    }
}

TEST_F(ObjectBase, TakesTheSavedStateOrMakesAndFreesItsOwn) {
    // The count is compared with this starting value, so dictionaries that already exist don't
    // disturb the result.
    const std::size_t before = orvel_host::live_dictionaries();
    orvel::t_object* box = new_box<one_inlet_probe>(one_inlet_path);
    const one_inlet_probe& own = object_of<one_inlet_probe>(box);
    EXPECT_NE(own.state, nullptr);
    EXPECT_TRUE(own.owns_state);
    EXPECT_EQ(orvel_host::live_dictionaries(), before + 1);
    // The object goes with its box, so own must not be used after this. The dictionary it made for
    // itself must go too, which brings the count back to its start.
    orvel_host::free_box(box);
    EXPECT_EQ(orvel_host::live_dictionaries(), before);

    orvel::t_dictionary* saved = orvel_host::register_dictionary("kelm.test.saved_state");
    orvel_host::dictionary_set(saved, "kept", orvel_host::parse_atoms("1"));
    // While this name is bound, a new box takes the bound dictionary as its state and marks it as
    // not its own.
    orvel_host::bind("#D", saved);
    box = new_box<one_inlet_probe>(one_inlet_path);
    EXPECT_EQ(object_of<one_inlet_probe>(box).state, saved);
    EXPECT_FALSE(object_of<one_inlet_probe>(box).owns_state);
    orvel_host::free_box(box);
    // Reading the entry after the box is gone shows that the dictionary survived with its content.
    EXPECT_EQ(orvel_host::dictionary_entries(saved).size(), 1u) << "the host's dictionary is not freed";
}

TEST_F(ObjectBase, OutletGatesAnswerForTheCallingThread) {
    using gates = std::array<bool, 4>;
    // The gates look at the thread that calls them, so they have to be asked inside the function
    // handed to run_on.
    const auto ask = [] {
        return gates{outlet_call_is_safe<thread_check::main>(), outlet_call_is_safe<thread_check::timer>(),
                     outlet_call_is_safe<thread_check::main_or_timer>(), outlet_call_is_safe<thread_check::any>()};
    };
    // The columns follow the order in ask: main, timer, main_or_timer, any. A thread that is
    // neither main nor timer passes the last gate alone.
    const std::vector<std::pair<orvel_host::thread, gates>> rows = {
        {orvel_host::thread::main, {true, false, true, true}},
        {orvel_host::thread::timer, {false, true, true, true}},
        {orvel_host::thread::other, {false, false, false, true}},
    };
    for (const auto& [thread, expected] : rows) {
        // Starts all false, while each expected row ends in true, so a function that did not run
        // would fail the comparison.
        gates got{};
        orvel_host::run_on(thread, [&] { got = ask(); });
        EXPECT_EQ(got, expected) << "thread " << static_cast<int>(thread);
    }
}

// A trigger whose callback counts its runs and notes whether they were on the main thread.
struct counting_trigger : thread_trigger<void*, thread_check::main> {
    // Atomic because the callback may run on another thread than the one that reads these, and the
    // test exists to find out which it was.
    std::atomic<int> runs{0};
    std::atomic<bool> off_main{false};
    void callback() override {
        ++runs;
        if (!orvel::systhread_ismainthread())
            off_main = true;
    }
    void push(message_type, const atoms&) override {}
};

TEST_F(ObjectBase, AThreadTriggerRunsItsCallbackOnceOnTheMainThread) {
    // Held in an optional so that the test can destroy the trigger partway through with reset().
    std::optional<counting_trigger> trigger{std::in_place};
    EXPECT_EQ(trigger->handle, nullptr);
    ASSERT_NE(trigger->qelem, nullptr);
    orvel_host::run_on(orvel_host::thread::timer, [&] {
        // Set twice before the main loop gets a turn; the two requests merge into one run of the
        // callback.
        orvel::qelem_set(trigger->qelem);
        orvel::qelem_set(trigger->qelem);
    });
    // Still 0 after run_on has returned: setting the qelem only asks for a run, and the main loop
    // carries it out.
    EXPECT_EQ(trigger->runs, 0);
    orvel_host::run_main_loop_turn();
    EXPECT_EQ(trigger->runs, 1);
    EXPECT_FALSE(trigger->off_main);

    // Leaves a request pending on purpose, so the trigger is destroyed while its qelem is set.
    orvel::qelem_set(trigger->qelem);
    trigger.reset(); // frees the qelem, set or not
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);
    // Has no check after it: a callback still queued here would run on a destroyed trigger.
    orvel_host::run_main_loop_turn();
}

TEST_F(ObjectBase, TheOutletQueueOfAnOutletForAnyThreadIsNeverSet) {
    orvel::t_object* box = new_box<ports_probe>(ports_path);
    ports_probe& object = object_of<ports_probe>(box);
    ASSERT_NE(object.note.queue.qelem, nullptr);
    // Even when push and callback are called directly, they must leave no qelem pending.
    object.note.queue.push(message_type::int_value, atoms{atom{1}});
    object.note.queue.callback();
    // A hundred sends off the main thread, where a deferring outlet would set its qelem. The count
    // below must still be 0.
    orvel_host::run_on(orvel_host::thread::timer, [&] {
        for (int i = 0; i < 100; ++i)
            object.note.send(i);
    });
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);
}

} // namespace
} // namespace qnw::kelm
