// Instance creation, dispatch and registration, with small probe classes registered the way a
// plug-in registers its class.

#include "host_session.h"
#include "kelm_objects.h"

#include "kelm/kelm.h"
#include "kelm/wrapper/registration.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnw::kelm {
namespace {

using testing::registered;

// One message as a probe received it: the name it is logged under and the atoms it was given.
struct call {
    std::string message;
    atoms args;
};

// The log the probes in these tests share. Registering a class can add to it, so a test that
// counts entries clears it after its setup steps.
std::vector<call>& calls() {
    static std::vector<call> log;
    return log;
}

// Makes a message body that logs its arguments under `message` and answers `result`. Both are
// captured by value, because the body is called long after this function has returned.
function recorder(const std::string& message, const atoms& result = {}) {
    return [message, result](const atoms& args) {
        calls().push_back({message, args});
        return result;
    };
}

// Declares a message under every name the host treats specially.
struct dispatch_probe : object<dispatch_probe> {
    // The constructor also runs for the prototype that registration builds, so the names are
    // declared there before the class is bound.
    inlet<> left{this, "left"};
    outlet<> out{this, "out"};
    std::vector<std::unique_ptr<message<>>> declared;
    dispatch_probe() {
        for (const char* name :
             {"bang",       "dblclick",        "okclose",         "edclose",        "loadbang",
              "anything",   "integer",         "number",          "dictionary",     "appendtodictionary",
              "notify",     "patchlineupdate", "fileusage",       "paint",          "mouseenter",
              "mouseleave", "mousedown",       "mouseup",         "mousedragdelta", "mousedoubleclick",
              "clear",      "dspsetup",        "orvelclass_setup"}) {
            // The log uses the name the host sends: a message declared as "integer" is logged as
            // "int", and "number" as "float".
            const std::string key = std::string{name} == "integer"  ? "int"
                                    : std::string{name} == "number" ? "float"
                                                                    : name;
            // The answer 7 lets a test see that a dispatcher passes a message's result back to its
            // caller. The pointers keep the messages at fixed addresses while the vector grows.
            declared.push_back(std::make_unique<message<>>(this, name, "", recorder(key, atoms{atom{7}})));
        }
    }
};

struct float_only_probe : object<float_only_probe> {
    message<> number{this, "number", "", recorder("float")};
};

struct list_only_probe : object<list_only_probe> {
    message<> list{this, "list", "", recorder("list")};
};

// Throws from its own constructor. C++ then destroys the members already built but does not run
// this class's destructor, so `destroyed` stays as it was.
struct refusing_probe : object<refusing_probe> {
    static inline int destroyed = 0;
    outlet<> out{this, "out"};
    refusing_probe() {
        if (host_handle()) // the prototype that registration builds is not refused
            throw std::runtime_error("probe refused: 100% sure");
    }
    ~refusing_probe() override { ++destroyed; }
};

// Throws from an argument's action, which runs once the object is fully built, so here the
// destructor does have to run.
struct late_refusing_probe : object<late_refusing_probe> {
    static inline int destroyed = 0;
    argument first{this, "first", "", false, "", [](const atom&) { throw std::runtime_error("bad argument"); }};
    ~late_refusing_probe() override { ++destroyed; }
};

class Wrapper : public orvel_host::testing::HostSession {
protected:
    // Entries left by an earlier test would upset the counts and indexes checked below.
    void SetUp() override {
        HostSession::SetUp();
        calls().clear();
    }
};

std::map<std::string, long> methods_of(orvel::t_class* c) {
    std::map<std::string, long> methods;
    for (const auto& m : orvel_host::describe(c).methods)
        methods[m.name] = m.type;
    return methods;
}

// The setup call checked below is logged while the class is being registered, so this test has to
// be the one that registers dispatch_probe first in the process. Later calls of registered()
// return the existing class and log nothing.
TEST_F(Wrapper, RegistrationBindsEachNameWithItsDispatcherKind) {
    orvel::t_class* c = registered<dispatch_probe>("probes/kelm.probe.dispatch.cpp");
    // "assist" is bound though the probe does not declare it, and "integer" and "number" appear
    // under the host's names, "int" and "float".
    const std::map<std::string, long> expected = {
        {"bang", 0},
        {"dblclick", 9},
        {"okclose", 9},
        {"edclose", 9},
        {"loadbang", 9},
        {"anything", 8},
        {"int", 1},
        {"float", 2},
        {"dictionary", 3},
        {"appendtodictionary", 9},
        {"notify", 9},
        {"patchlineupdate", 9},
        {"fileusage", 9},
        {"paint", 9},
        {"mouseenter", 9},
        {"mouseleave", 9},
        {"mousedown", 9},
        {"mouseup", 9},
        {"mousedragdelta", 9},
        {"mousedoubleclick", 9},
        {"clear", 8},
        {"assist", 9},
    };
    EXPECT_EQ(methods_of(c), expected) << "dspsetup and orvelclass_setup are never methods";
    EXPECT_EQ(orvel_host::describe(c).name_space, "box");
    EXPECT_EQ(orvel_host::describe(c).name, "kelm.probe.dispatch");

    ASSERT_EQ(calls().size(), 1u) << "the class is offered to orvelclass_setup once";
    EXPECT_EQ(calls()[0].message, "orvelclass_setup");
    // The class itself travels as an object atom, hence the cast in the comparison.
    ASSERT_EQ(calls()[0].args.size(), 1u);
    EXPECT_EQ(calls()[0].args[0].a_w.w_obj, reinterpret_cast<orvel::t_object*>(c));

    // Called directly, because registered() would return before reaching it once the class is
    // known.
    wrap_as_orvel_external<dispatch_probe>("probe", "probes/kelm.probe.dispatch.cpp", nullptr);
    EXPECT_EQ(calls().size(), 1u) << "a second registration does nothing";
}

TEST_F(Wrapper, IntegersReachTheFloatMessageWhenThereIsNoIntMessage) {
    EXPECT_EQ(methods_of(registered<float_only_probe>("kelm.probe.float_only.cpp")),
              (std::map<std::string, long>{{"float", 2}, {"int", 1}, {"assist", 9}}));
    // A list message brings in neither "int" nor "float"; the number fallback comes from the float
    // message alone.
    EXPECT_EQ(methods_of(registered<list_only_probe>("kelm.probe.list_only.cpp")),
              (std::map<std::string, long>{{"list", 8}, {"assist", 9}}));

    orvel::t_object* box = orvel_host::new_box("kelm.probe.float_only");
    orvel_host::send_int(box, 0, 60);
    orvel_host::send_float(box, 0, 60.7);
    ASSERT_EQ(calls().size(), 2u);
    // The fallback does not convert: 60 reaches the float message still as an integer atom.
    EXPECT_EQ(calls()[0].args[0].a_type, orvel::atomtype_long);
    EXPECT_EQ(calls()[0].args[0].a_w.w_long, 60);
    EXPECT_EQ(calls()[1].args[0].a_type, orvel::atomtype_float);
    EXPECT_EQ(calls()[1].args[0].a_w.w_float, static_cast<orvel::t_atom_float>(60.7)); // the host's float
}

TEST_F(Wrapper, DispatchersTurnNativeArgumentsIntoAtoms) {
    orvel::t_class* c = registered<dispatch_probe>("probes/kelm.probe.dispatch.cpp");
    orvel::t_object* box = orvel_host::new_box("kelm.probe.dispatch");
    ASSERT_NE(box, nullptr);
    // Drops what registration or box creation may have logged, so that index 0 below is the bang.
    calls().clear();
    // The routine comes back as an untyped method pointer. Each cast below must name the
    // dispatcher's real signature, since calling through a wrong one is undefined behaviour.
    const auto routine = [c](const char* name) { return orvel_host::find_method(c, name); };
    int marker = 0;
    void* p = &marker;

    reinterpret_cast<void (*)(orvel::t_object*)>(routine("bang"))(box);
    reinterpret_cast<void (*)(orvel::t_object*)>(routine("loadbang"))(box);
    // The temporary vector lives until the end of the full expression, so its data outlasts the
    // call.
    reinterpret_cast<void (*)(orvel::t_object*, orvel::t_symbol*, long, orvel::t_atom*)>(routine("anything"))(
        box, orvel::gensym("hello"), 1, std::vector<atom>{atom{3}}.data());
    reinterpret_cast<void (*)(orvel::t_object*, orvel::t_atom_long)>(routine("int"))(box, -5);
    reinterpret_cast<void (*)(orvel::t_object*, double)>(routine("float"))(box, 2.5);
    reinterpret_cast<void (*)(orvel::t_object*, void*)>(routine("fileusage"))(box, p);
    reinterpret_cast<void (*)(orvel::t_object*, void*)>(routine("paint"))(box, p);
    reinterpret_cast<void (*)(orvel::t_object*, void*, orvel::t_pt, long)>(routine("mousedown"))(box, p, {1.5, 2.5}, 4);
    reinterpret_cast<void (*)(orvel::t_object*, void*, long, void*, long, void*, long)>(routine("patchlineupdate"))(
        box, p, 1, p, 2, p, 3);
    const auto notify =
        reinterpret_cast<orvel::t_orvel_err (*)(orvel::t_object*, orvel::t_symbol*, orvel::t_symbol*, void*, void*)>(
            routine("notify"));
    EXPECT_EQ(notify(box, orvel::gensym("a"), orvel::gensym("b"), p, nullptr), 7) << "the message's first result";
    // This one goes through the host's own delivery rather than a looked-up routine, so the host's
    // argument passing is covered too.
    orvel_host::send(box, 0, "clear", orvel_host::parse_atoms("1 two"));

    const auto self = reinterpret_cast<orvel::t_object*>(box);
    const auto object = reinterpret_cast<orvel::t_object*>(p);
    // Writes atoms as short text, a type letter and then the value: 3 becomes "i3", the symbol two
    // "stwo". An object is just "o", even when its pointer is null, as in the last argument of
    // notify.
    const auto describe = [](const atoms& args) {
        std::string text;
        for (const atom& a : args) {
            switch (a.type()) {
            case orvel::atomtype_long:
                text += "i" + std::to_string(a.a_w.w_long);
                break;
            case orvel::atomtype_float:
                text += "f" + std::to_string(a.a_w.w_float);
                break;
            case orvel::atomtype_sym:
                text += std::string{"s"} + a.a_w.w_sym->s_name;
                break;
            case orvel::atomtype_obj:
                text += "o";
                break;
            default:
                text += "?";
            }
            text += ' ';
        }
        return text;
    };
    // The entries follow the order of the calls above. paint, mousedown, patchlineupdate and
    // notify receive the box ahead of the native arguments, while fileusage gets its pointer
    // alone. The point given to mousedown is split into two floats.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"bang", ""},
        {"loadbang", ""},
        {"anything", "shello i3 "},
        {"int", "i-5 "},
        {"float", "f2.500000 "},
        {"fileusage", "o "},
        {"paint", "o o "},
        {"mousedown", "o o f1.500000 f2.500000 i4 "},
        {"patchlineupdate", "o o i1 o i2 o i3 "},
        {"notify", "o sa sb o o "},
        {"clear", "i1 stwo "},
    };
    // Stops the test on a wrong count, so the loop does not index past the end of the log.
    ASSERT_EQ(calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls()[i].message, expected[i].first);
        EXPECT_EQ(describe(calls()[i].args), expected[i].second) << expected[i].first;
    }
    // Index 6 is the paint call, whose text "o o " cannot tell the box from the pointer passed to
    // it.
    EXPECT_EQ(calls()[6].args[0].a_w.w_obj, self) << "self is the record";
    EXPECT_EQ(calls()[6].args[1].a_w.w_obj, object);
}

TEST_F(Wrapper, TheDictionaryDispatcherRetainsTheDictionaryForTheCall) {
    orvel::t_class* c = registered<dispatch_probe>("probes/kelm.probe.dispatch.cpp");
    orvel::t_object* box = orvel_host::new_box("kelm.probe.dispatch");
    orvel::t_dictionary* d = orvel_host::register_dictionary("kelm.probe.settings");
    calls().clear();
    const auto dictionary =
        reinterpret_cast<void (*)(orvel::t_object*, orvel::t_symbol*)>(orvel_host::find_method(c, "dictionary"));
    dictionary(box, orvel::gensym("kelm.probe.settings"));
    // A name with no dictionary behind it still reaches the message, with a null object in the
    // atom.
    dictionary(box, orvel::gensym("kelm.probe.nothing"));
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].args[0].a_w.w_obj, reinterpret_cast<orvel::t_object*>(d));
    EXPECT_EQ(calls()[1].args[0].a_w.w_obj, nullptr);
    // The count is read after both calls, so a retain without its matching release would show up
    // here.
    EXPECT_EQ(orvel_host::retain_count(d), 0) << "released after the call";
}

TEST_F(Wrapper, ARuntimeErrorInTheConstructorIsPostedOnceAndNoBoxIsMade) {
    registered<refusing_probe>("kelm.probe.refusing.cpp");
    // Building and destroying the prototype raises the counter, so it starts again from zero for
    // the box alone.
    refusing_probe::destroyed = 0; // the prototype is gone
    const std::size_t boxes_before = orvel_host::boxes().size();
    EXPECT_EQ(orvel_host::new_box("kelm.probe.refusing"), nullptr);
    EXPECT_EQ(refusing_probe::destroyed, 0) << "an object never built is never destroyed";
    EXPECT_EQ(orvel_host::boxes().size(), boxes_before) << "the record went back to the host";
    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line has no owner, as no box came of the attempt. The percent sign in the text must come
    // through unchanged, which shows that the message is not used as a format string.
    EXPECT_EQ(lines[0].owner, nullptr);
    EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::error);
    EXPECT_EQ(lines[0].text, "probe refused: 100% sure");
}

TEST_F(Wrapper, ARuntimeErrorAfterConstructionDestroysTheObjectOnce) {
    registered<late_refusing_probe>("kelm.probe.late_refusing.cpp");
    late_refusing_probe::destroyed = 0; // the prototype is gone
    // The argument "1" is what triggers the throwing action.
    EXPECT_EQ(orvel_host::new_box("kelm.probe.late_refusing", orvel_host::parse_atoms("1")), nullptr);
    EXPECT_EQ(late_refusing_probe::destroyed, 1);
    ASSERT_EQ(orvel_host::console_lines().size(), 1u);
    EXPECT_EQ(orvel_host::console_lines()[0].text, "bad argument");
    // With no argument given the action does not run, so the same class makes a box.
    EXPECT_NE(orvel_host::new_box("kelm.probe.late_refusing"), nullptr) << "no argument, no action";
}

TEST(ClassName, ComesFromTheSourceFileName) {
    // The ending ".cpp" is dropped when it comes last, so "zor.solokey.cpp.in" stays whole.
    // "_tilde" becomes "~" and takes everything after it along, so "noise_tilde.cpp.bak" gives
    // "noise~". Backslashes separate folders when the path holds no slash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/work/src/zor.solokey.cpp", "zor.solokey"},
        {"C:\\work\\src\\zor.solokey.cpp", "zor.solokey"},
        {"\\\\server\\share\\noise_tilde.cpp", "noise~"},
        {"C:/work\\zor.solokey.cpp", "work\\zor.solokey"}, // a slash wins over later backslashes
        {"zor.solokey.cpp", "zor.solokey"},
        {"/dsp/noise_tilde.cpp", "noise~"},
        {"/dsp/noise_tilde.cpp.bak", "noise~"},
        {"/a/zor.solokey.c", "zor.solokey.c"},
        {"/a/makefile", "makefile"},
        {"/a/zor.solokey.cpp.in", "zor.solokey.cpp.in"},
        {"/mixed\\dir/zor.solokey.cpp", "zor.solokey"},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(class_name_from_path(path), name) << path;
}

} // namespace
} // namespace qnw::kelm
