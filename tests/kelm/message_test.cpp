// Messages: the names and method kinds the host knows them by, the registry, the two call
// operators, try_call, and where a message runs when the host delivers it.

#include "host_session.h"
#include "kelm_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnw::kelm {
namespace {

using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;
using testing::object_of;
using testing::prototype;

// The console errors checked at the end carry the name kelm.test.messages, which is this path
// without its folder and its ".cpp".
constexpr const char* messages_path = "tests/kelm.test.messages.cpp";

// Declares no members of its own, so owner->messages holds just what a test adds to it. The size
// checks of 1 below rely on that.
struct bare_probe : object<bare_probe> {};

// A message declared with any method kind, as an object class with its own message kinds would.
struct kind_probe final : message_base {
    // The base gets the name and kind as declared and may change both, so the test reads them back
    // from the base's name and type. The handler is left empty because the tests build this type
    // without calling it.
    kind_probe(object_base* owner, const std::string& name, message_type type)
        : message_base{owner, name, {}, "", type} {}
    atoms operator()(atoms args) override { return args; }
    atoms operator()(atom a) override { return {a}; }
};

// One run of a handler made by noting. The thread flag is taken inside the handler, so it tells
// where the message ran and not where the test looked at it.
struct call {
    std::string message;
    atoms args;
    bool on_main_thread;
};

// Declares "integer" and "notify", and "clear" with no handler behind it.
struct messages_probe : object<messages_probe> {
    inlet<> left{this, "left"};
    // No lock guards this, although a timer thread appends to it too: send_int has finished the
    // delivery when it returns, and the test reads the list after that.
    std::vector<call> calls;

    // The handler copies message and result, which may be temporaries of a member initializer, but
    // holds a plain pointer to the probe. It must not outlive the probe, and the probe must stay
    // at its address.
    function noting(const std::string& message, const atoms& result = {}) {
        return [this, message, result](const atoms& args) {
            calls.push_back({message, args, orvel::systhread_ismainthread() != 0});
            return result;
        };
    }
    // Lands in the registry under "int", while the handler records "integer", the text given to
    // noting. A call made as "int" therefore shows up in calls as "integer".
    message<> integer{this, "integer", "An integer.", noting("integer")};
    // Returns 3, which differs from the arguments the tests pass, so a returned result can't be
    // mistaken for an echoed argument.
    message<> notify{this, "notify", "Told by the host.", noting("notify", atoms{atom{3}})};
    // An empty function throws std::bad_function_call when called, which gives the error tests a
    // failing handler without code of its own.
    message<> clear{this, "clear", "Nothing behind it.", function{}};
};

using Message = HostSession;

TEST_F(Message, NamesTranslateIntoTheHostsNamesAndKinds) {
    // The first two fields go into the constructor, the last two are what must come out of it.
    struct row {
        const char* declared;
        message_type declared_type;
        const char* key;
        message_type type;
    };
    // A translated name brings its own kind: "integer" declared as float_value still becomes "int"
    // with int_value. "int" itself is not translated and keeps atom_list. The match is exact, so
    // "Integer", "numbers" and "notify " with its trailing space pass through unchanged.
    std::vector<row> rows = {
        {"integer", message_type::atom_list, "int", message_type::int_value},
        {"integer", message_type::float_value, "int", message_type::int_value},
        {"number", message_type::atom_list, "float", message_type::float_value},
        {"int", message_type::atom_list, "int", message_type::atom_list},
        {"Integer", message_type::atom_list, "Integer", message_type::atom_list},
        {"numbers", message_type::atom_list, "numbers", message_type::atom_list},
        {"notify ", message_type::atom_list, "notify ", message_type::atom_list},
        {"list", message_type::atom_list, "list", message_type::atom_list},
        {"clear", message_type::int_value, "clear", message_type::int_value},
    };
    // These names keep their text, but their kind turns into direct_call although atom_list is
    // declared.
    for (const char* direct :
         {"dblclick",         "dsp64",           "dspsetup",   "edclose",    "fileusage", "gltclass_setup",
          "orvelclass_setup", "orvelob_setup",   "mop_setup",  "notify",     "okclose",   "patchlineupdate",
          "savestate",        "setup",           "mouseenter", "mouseleave", "mousedown", "mouseup",
          "mousedragdelta",   "mousedoubleclick"})
        rows.push_back({direct, message_type::atom_list, direct, message_type::direct_call});
    // The same override with another declared kind, so the result doesn't hang on atom_list being
    // the one replaced.
    rows.push_back({"notify", message_type::int_value, "notify", message_type::direct_call});

    for (const row& r : rows) {
        // A fresh owner for each row makes the size of 1 meaningful. It is declared before the
        // message, which holds a pointer to it, and so is destroyed after it.
        prototype<bare_probe> owner;
        const kind_probe m{&*owner, r.declared, r.declared_type};
        EXPECT_EQ(m.name, symbol{r.key}) << r.declared;
        EXPECT_EQ(m.type, r.type) << r.declared;
        ASSERT_EQ(owner->messages.size(), 1u) << r.declared;
        EXPECT_EQ(owner->messages.count(r.key), 1u) << r.declared;
        // The registry holds the address of the message itself, not a copy, so a message must be
        // alive whenever it is called through its owner.
        EXPECT_EQ(owner->messages.at(r.key), &m);
    }
}

TEST_F(Message, ALaterMessageReplacesAnEarlierOneUnderTheSameKey) {
    prototype<bare_probe> owner;
    std::vector<std::string> called;
    // "number" translates to "float", so this message and the next compete for one key although
    // their declared names differ.
    const message<> number{&*owner, "number", "first", [&](const atoms&) {
                               called.push_back("number");
                               return atoms{};
                           }};
    const message<> later{&*owner, "float", "second", [&](const atoms&) {
                              called.push_back("float");
                              return atoms{};
                          }};
    ASSERT_EQ(owner->messages.size(), 1u);
    EXPECT_EQ(owner->messages.at("float"), &later);
    // The first message still exists at this point, but the registry no longer leads to it, so
    // called holds just "float".
    owner->try_call("float", {});
    EXPECT_EQ(called, std::vector<std::string>{"float"});
}

TEST_F(Message, CallsRunTheHandlerAndReturnItsResultUnchanged) {
    prototype<bare_probe> owner;
    std::vector<atoms> seen;
    // The result doesn't depend on the arguments: each call must give back two atoms, even the one
    // made with an empty list.
    message<> echo{&*owner, "echo", "", [&](const atoms& args) {
                       seen.push_back(args);
                       return atoms{atom{"done"}, atom{2}};
                   }};
    // The three calls cover the single-atom operator, a list of two and an empty list. The empty
    // one must still run the handler, which is why seen ends up with three entries.
    const atoms result = echo(atom{60});
    const atoms two_atoms = echo(atoms{atom{1}, atom{"x"}});
    const atoms none = echo(atoms{});
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(seen[0].size(), 1u) << "one atom is a list of exactly that atom";
    EXPECT_EQ(seen[0][0].type(), orvel::atomtype_long);
    EXPECT_EQ(seen[0][0].a_w.w_long, 60);
    ASSERT_EQ(seen[1].size(), 2u);
    EXPECT_EQ(symbol{seen[1][1]}, symbol{"x"});
    EXPECT_TRUE(seen[2].empty());
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(symbol{result[0]}, symbol{"done"});
    EXPECT_EQ(result[1].a_w.w_long, 2);
    EXPECT_EQ(two_atoms.size(), 2u);
    EXPECT_EQ(none.size(), 2u);
}

TEST_F(Message, TryCallFindsOnlyTheRegisteredKey) {
    prototype<messages_probe> object;
    // "integer" was stored as "int", so this lookup misses. A miss gives an empty result and runs
    // no handler; it doesn't throw.
    EXPECT_TRUE(object->try_call("integer", atoms{atom{1}}).empty());
    EXPECT_TRUE(object->try_call("orvelclass_setup", atoms{atom{1}}).empty());
    EXPECT_TRUE(object->calls.empty()) << "names are looked up as given, without translation";

    const atoms result = object->try_call("notify", atoms{atom{4}, atom{"y"}});
    // The translated key does reach the handler, which makes this the second entry in calls after
    // "notify".
    object->try_call("int", atoms{atom{5}});
    ASSERT_EQ(object->calls.size(), 2u);
    EXPECT_EQ(object->calls[0].message, "notify");
    ASSERT_EQ(object->calls[0].args.size(), 2u);
    EXPECT_EQ(object->calls[0].args[0].a_w.w_long, 4);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].a_w.w_long, 3);
    EXPECT_EQ(object->calls[1].message, "integer");
}

TEST_F(Message, ErrorsOfTheHandlerReachTheCaller) {
    prototype<messages_probe> object;
    // Both call operators and try_call have to let the exception through; an empty result would
    // look the same as a name that isn't registered.
    EXPECT_THROW(object->clear(atoms{}), std::bad_function_call);
    EXPECT_THROW(object->clear(atom{1}), std::bad_function_call);
    EXPECT_THROW(object->try_call("clear", {}), std::bad_function_call);

    // Adds a message to an object that is already built. The body only throws, so the return type
    // is spelled out; it would otherwise be deduced as void.
    const message<> failing{&*object, "fail", "", [](const atoms&) -> atoms { throw std::runtime_error{"bad"}; }};
    EXPECT_THROW(object->try_call("fail", {}), std::runtime_error);
}

TEST_F(Message, TheHostDeliversByTheTranslatedNamesOnTheDeliveringThread) {
    orvel::t_class* c = testing::registered<messages_probe>(messages_path);
    // Starts at a value neither check expects, so a lookup that left it untouched would fail.
    long type = -1;
    EXPECT_NE(orvel_host::find_method(c, "int", &type), nullptr);
    EXPECT_EQ(type, 1);
    EXPECT_NE(orvel_host::find_method(c, "notify", &type), nullptr);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(orvel_host::find_method(c, "integer"), nullptr);

    orvel::t_object* box = testing::new_box<messages_probe>(messages_path);
    messages_probe& object = object_of<messages_probe>(box);
    orvel_host::send_int(box, 0, 60);
    // The same delivery from the timer thread. It must run there at once, so the second entry has
    // on_main_thread false and no qelem is left pending.
    orvel_host::send_int(box, 0, 61, orvel_host::thread::timer);
    ASSERT_EQ(object.calls.size(), 2u) << "a message runs before the delivery returns";
    EXPECT_TRUE(object.calls[0].on_main_thread);
    EXPECT_FALSE(object.calls[1].on_main_thread);
    EXPECT_EQ(object.calls[1].args.at(0).a_w.w_long, 61);
    EXPECT_EQ(orvel_host::pending_qelems(), 0u);

    // The class does have a method for "notify", as the lookup above showed, yet sending it like a
    // patch message runs nothing and posts an error.
    orvel_host::send(box, 0, "notify");
    EXPECT_EQ(object.calls.size(), 2u) << "a direct call is not reachable from a patch";
    EXPECT_EQ(console_errors(), std::vector<std::string>{"kelm.test.messages: doesn't understand \"notify\""});

    // No exception crosses into the host: the dispatcher posts it as an error of the box.
    EXPECT_NO_THROW(orvel_host::send(box, 0, "clear"));
    // The console keeps its earlier error, so the expected list repeats it ahead of the new one.
    EXPECT_EQ(console_errors(),
              (std::vector<std::string>{"kelm.test.messages: doesn't understand \"notify\"", "bad_function_call"}));
}

} // namespace
} // namespace qnw::kelm
