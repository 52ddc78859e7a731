// Attributes of boxes: box arguments, object_attr_setvalueof, reads, dictionaries.

#include "host_session.h"
#include "probe.h"

#include <string>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::make_int;
using orvel_host::parse_atoms;
using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;

class Attributes : public HostSession {};

TEST(AttributeArguments, OffsetCountsTheAtomsBeforeTheFirstAtName) {
    // The vector lives until the lambda returns, so the pointer handed to attr_args_offset stays
    // valid during the call.
    auto count = [](const char* text) {
        std::vector<t_atom> atoms = parse_atoms(text);
        return attr_args_offset(static_cast<long>(atoms.size()), atoms.data());
    };
    EXPECT_EQ(count(""), 0);
    EXPECT_EQ(count("5 @priority 1"), 1);
    EXPECT_EQ(count("@legatomode 2"), 0);
    EXPECT_EQ(count("1 2 x 3"), 4);
    EXPECT_EQ(count("a \"@quoted\" b"), 1); // a symbol starting with '@', however it was typed
    // A null array gives 0 even though the count says 3.
    EXPECT_EQ(attr_args_offset(3, nullptr), 0);
}

// The text splits into three plain arguments (2 2 5) and four groups: mode with 1 and 7, bogus
// with 3, level with 9, interval with 4 and ticks.
TEST_F(Attributes, BoxArgumentsSetAttributesThroughTheirSetters) {
    probe::make_class("attributes.all");
    t_object* box =
        orvel_host::new_box("attributes.all", parse_atoms("2 2 5 @mode 1 7 @bogus 3 @level 9 @interval 4 ticks"));
    ASSERT_NE(box, nullptr);
    const auto calls = probe::calls(box);
    // Of the four names just mode reaches a setter that records a call. The unknown name is
    // reported, level is written straight into the record and interval stays with the host.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "mode");
    ASSERT_EQ(calls[0].atoms.size(), 2u); // every value up to the next @-name
    EXPECT_EQ(calls[0].atoms[1].a_w.w_long, 7);
    EXPECT_EQ(probe::of(box).mode, 1);
    EXPECT_EQ(reinterpret_cast<probe::record*>(box)->level, 9); // an offset attribute, in the record
    // The unknown name does not stop the rest: level and interval come after it in the text and
    // are still set.
    EXPECT_EQ(console_errors(), std::vector<std::string>{"attributes.all: doesn't have attribute \"bogus\""});
    EXPECT_EQ(orvel_host::console_lines()[0].owner, box);
    const auto interval = orvel_host::get_attribute(box, "interval"); // a time attribute: the host keeps it
    ASSERT_EQ(interval.size(), 2u);
    EXPECT_EQ(interval[0].a_w.w_long, 4);
    EXPECT_EQ(interval[1].a_w.w_sym, gensym("ticks"));
    EXPECT_EQ(orvel_host::get_attribute(box, "level")[0].a_w.w_long, 9);
    // An unknown name throws here, so it cannot be mistaken for an attribute without values.
    EXPECT_THROW(orvel_host::get_attribute(box, "bogus"), std::invalid_argument);
}

TEST_F(Attributes, ObjectAttrSetvalueofCallsTheSetterAndReportsWhatItCannotSet) {
    probe::make_class("attributes.all");
    t_object* box = orvel_host::new_box("attributes.all");
    t_atom two = make_int(2);
    EXPECT_EQ(object_attr_setvalueof(box, gensym("mode"), 1, &two), 0);
    EXPECT_EQ(probe::of(box).mode, 2);
    // An unknown name, a read-only attribute and a null object are reported by the result alone.
    // The checks below see no further setter call and no console line, unlike the unknown name
    // among box arguments.
    EXPECT_NE(object_attr_setvalueof(box, gensym("bogus"), 1, &two), 0);
    EXPECT_NE(object_attr_setvalueof(box, gensym("locked"), 1, &two), 0);
    EXPECT_NE(object_attr_setvalueof(nullptr, gensym("mode"), 1, &two), 0);
    EXPECT_EQ(probe::calls(box).size(), 1u);
    EXPECT_TRUE(console_errors().empty());
    EXPECT_EQ(orvel_host::get_attribute(box, "mode")[0].a_w.w_long, 2); // the getter allocated; the host freed
}

TEST_F(Attributes, DictionariesSetAttributesAndAreFoundAmongArguments) {
    probe::make_class("attributes.all");
    t_object* box = orvel_host::new_box("attributes.all");
    // The test owns this dictionary until the object_free below; attr_dictionary_process reads it
    // without taking it over.
    t_dictionary* d = dictionary_new();
    orvel_host::dictionary_set(d, "mode", {make_int(1)});
    orvel_host::dictionary_set(d, "other", {make_int(5)}); // not an attribute: skipped
    orvel_host::dictionary_set(d, "mode", {make_int(2)});  // keeps its place
    std::vector<t_atom> args{make_int(1), orvel_host::make_object(box), orvel_host::make_object(d)};
    // The search has to tell objects apart: the box at index 1 is an object atom too, but the
    // answer is the dictionary at index 2.
    EXPECT_EQ(object_dictionaryarg(static_cast<long>(args.size()), args.data()), d);
    // With a count of 2 the dictionary lies past the end, so it must not be found.
    EXPECT_EQ(object_dictionaryarg(2, args.data()), nullptr);
    EXPECT_EQ(attr_dictionary_process(box, d), 0);
    // Setting mode a second time replaced the 1 with 2, which leaves two entries after three
    // calls.
    EXPECT_EQ(probe::of(box).mode, 2);
    EXPECT_EQ(orvel_host::dictionary_entries(d).size(), 2u);
    EXPECT_EQ(orvel_host::live_dictionaries(), 1u);
    EXPECT_EQ(object_free(d), 0);
    EXPECT_EQ(orvel_host::live_dictionaries(), 0u);
}

TEST_F(Attributes, NamedDictionariesCountTheirRetains) {
    // A name that was not registered gives null.
    EXPECT_EQ(dictobj_findregistered_retain(gensym("state")), nullptr);
    t_dictionary* d = orvel_host::register_dictionary("state");
    EXPECT_EQ(dictobj_findregistered_retain(gensym("state")), d);
    EXPECT_EQ(dictobj_findregistered_retain(gensym("state")), d);
    // Two finds give a count of 2, so the registration itself is not counted as a retain.
    EXPECT_EQ(orvel_host::retain_count(d), 2);
    EXPECT_EQ(dictobj_release(d), 0);
    EXPECT_EQ(dictobj_release(d), 0);
    EXPECT_NE(dictobj_release(d), 0); // not retained any more
    EXPECT_EQ(orvel_host::retain_count(d), 0);
    // With the count already down to 0, reset must leave neither the name nor the dictionary
    // behind.
    orvel_host::reset();
    EXPECT_EQ(dictobj_findregistered_retain(gensym("state")), nullptr);
    EXPECT_EQ(orvel_host::live_dictionaries(), 0u);
}

} // namespace
