// Classes: what class_new, class_addmethod, class_register and the attribute calls record.

#include "host_session.h"
#include "probe.h"

#include <string>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::HostSession;

void* no_new(t_symbol*, long, t_atom*) {
    return nullptr;
}
// Two functions with empty bodies: the tests look at the address a class records and do not call
// them.
void first_fn(t_object*) {}
void second_fn(t_object*) {}

// Makes a class without a free routine, whose record is just the header. It is not registered, so
// a test that needs to find it by name must call class_register itself.
t_class* bare_class(const char* name) {
    return class_new(name, reinterpret_cast<method>(&no_new), nullptr, sizeof(t_object), nullptr, methodtype_gimme, 0);
}

class Classes : public HostSession {};

TEST_F(Classes, ALaterMethodOfTheSameNameReplacesTheEarlierInPlace) {
    t_class* c = bare_class("classes.replace");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_addmethod(c, reinterpret_cast<method>(&first_fn), "bang", methodtype_none, 0), 0);
    EXPECT_EQ(class_addmethod(c, reinterpret_cast<method>(&first_fn), "clear", methodtype_gimme, 0), 0);
    // Replacing swaps both the function and the type code, while "bang" keeps index 0 ahead of
    // "clear".
    EXPECT_EQ(class_addmethod(c, reinterpret_cast<method>(&second_fn), "bang", methodtype_direct, 0), 0);
    // A type code the host does not know is refused and adds nothing, so two methods remain below.
    EXPECT_NE(class_addmethod(c, reinterpret_cast<method>(&second_fn), "odd", 5, 0), 0);
    const orvel_host::class_info info = orvel_host::describe(c);
    ASSERT_EQ(info.methods.size(), 2u);
    EXPECT_EQ(info.methods[0].name, "bang");
    EXPECT_EQ(info.methods[0].type, methodtype_direct);
    EXPECT_EQ(info.methods[1].name, "clear");
    // Starts at a value that is no expected answer, so the check below proves that find_method
    // wrote to it.
    long type = -1;
    EXPECT_EQ(orvel_host::find_method(c, "bang", &type), reinterpret_cast<method>(&second_fn));
    EXPECT_EQ(type, methodtype_direct);
    EXPECT_EQ(orvel_host::find_method(c, "none"), nullptr);
}

TEST_F(Classes, ATakenNameInANamespaceKeepsItsFirstClass) {
    static int run = 0; // classes stay for the process: a fresh name for each repetition
    const std::string name = "classes.taken." + std::to_string(++run);
    t_class* first = bare_class(name.c_str());
    // Two classes may share a name while neither is registered; the clash shows up in
    // class_register.
    t_class* second = bare_class(name.c_str());
    // class_new alone does not make a class findable.
    EXPECT_EQ(orvel_host::find_class(name), nullptr);
    EXPECT_EQ(class_register(gensym("box"), first), 0);
    EXPECT_EQ(class_register(gensym("box"), first), 0); // the same class again
    EXPECT_NE(class_register(gensym("box"), second), 0);
    // The refused registration must leave the first class in place.
    EXPECT_EQ(orvel_host::find_class(name), first);
    EXPECT_EQ(class_register(gensym("nobox"), second), 0); // another namespace
    EXPECT_EQ(orvel_host::find_class(name, "nobox"), second);
    EXPECT_EQ(orvel_host::describe(first).name_space, "box");
    EXPECT_NE(class_register(nullptr, first), 0);
}

// A record smaller than the header could not hold the fields the host keeps there, so a requested
// size of 1 is raised to sizeof(t_object).
TEST_F(Classes, RecordSizeIsAtLeastTheHeader) {
    t_class* c =
        class_new("classes.small", reinterpret_cast<method>(&no_new), nullptr, 1, nullptr, methodtype_gimme, 0);
    EXPECT_EQ(orvel_host::describe(c).record_size, static_cast<long>(sizeof(t_object)));
    // A class without a name is refused with null.
    EXPECT_EQ(class_new(nullptr, reinterpret_cast<method>(&no_new), nullptr, 8, nullptr, methodtype_gimme, 0), nullptr);
}

TEST_F(Classes, AttributesAndTheirPropertiesInOrder) {
    t_class* c = bare_class("classes.attributes");
    t_object* mode = attr_offset_new("legatomode", gensym("long"), 0, nullptr, nullptr, 0);
    ASSERT_NE(mode, nullptr);
    // object_getmethod returns the generic method type, so the pointer must be cast to the real
    // signature before it is called.
    auto getname = reinterpret_cast<getname_routine>(object_getmethod(mode, gensym("getname")));
    ASSERT_NE(getname, nullptr);
    EXPECT_EQ(getname(mode), gensym("legatomode"));
    EXPECT_EQ(class_addattr(c, mode), 0);
    EXPECT_EQ(class_addattr(c, attr_offset_new("priority", gensym("long"), attr_flag_readonly, nullptr, nullptr, 0)),
              0);
    EXPECT_EQ(class_time_addattr(c, "interval", "Interval", 0), 0);

    EXPECT_EQ(class_attr_addattr_format(c, "legatomode", "label", gensym("symbol"), 0, "s", gensym_tr("Legato Mode")),
              0);
    // Each format letter takes one variable argument: l an integer, f a double, s a symbol. The 3
    // is spelled t_atom_long because nothing converts variable arguments to the width the host
    // reads, and a plain int may be narrower.
    EXPECT_EQ(
        class_attr_addattr_format(c, "legatomode", "mixed", gensym("atom"), 0, "lfs", t_atom_long{3}, 0.5, gensym("x")),
        0);
    t_atom order{};
    atom_setlong(&order, 0);
    EXPECT_EQ(class_attr_addattr_atoms(c, "legatomode", "order", gensym("long"), 0, 1, &order), 0);
    EXPECT_EQ(class_attr_addattr_parse(c, "legatomode", "style", gensym("symbol"), 0, "enumindex"), 0);
    // The text splits into three quoted symbols; the space at its end makes no fourth.
    EXPECT_EQ(class_attr_addattr_parse(c, "legatomode", "enumvals", gensym("atom"), 0,
                                       "\"No Overlap\" \"Overlap\" \"Pitch Only\" "),
              0);
    EXPECT_EQ(class_attr_addattr_parse(c, "legatomode", "style", gensym("symbol"), 0, "enum"), 0); // replaces
    // A property needs an attribute that the class already has.
    EXPECT_NE(class_attr_addattr_parse(c, "nosuch", "style", gensym("symbol"), 0, "enum"), 0);
    // An unknown format letter fails and records no property, which the count of five below
    // confirms.
    EXPECT_NE(class_attr_addattr_format(c, "legatomode", "bad", gensym("atom"), 0, "x", 1), 0);

    const orvel_host::class_info info = orvel_host::describe(c);
    ASSERT_EQ(info.attributes.size(), 3u);
    const auto& a = info.attributes[0];
    EXPECT_EQ(a.name, "legatomode");
    EXPECT_EQ(a.type, "long");
    EXPECT_EQ(info.attributes[1].flags, attr_flag_readonly);
    EXPECT_EQ(info.attributes[2].type, "time");
    EXPECT_EQ(info.attributes[2].title, "Interval");
    // Six successful calls leave five properties, because the second style replaced the first:
    // label, mixed, order, style, enumvals.
    ASSERT_EQ(a.properties.size(), 5u);
    EXPECT_EQ(a.properties[0].name, "label");
    EXPECT_EQ(a.properties[0].type, "symbol");
    ASSERT_EQ(a.properties[0].atoms.size(), 1u);
    EXPECT_EQ(a.properties[0].atoms[0].a_w.w_sym, gensym("Legato Mode"));
    // A property given by format has atoms but no source text. One given by parse keeps its text
    // too, as style and enumvals show.
    EXPECT_FALSE(a.properties[0].text);
    ASSERT_EQ(a.properties[1].atoms.size(), 3u);
    EXPECT_EQ(a.properties[1].atoms[0].a_w.w_long, 3);
    EXPECT_EQ(a.properties[1].atoms[1].a_w.w_float, 0.5);
    EXPECT_EQ(a.properties[1].atoms[2].a_w.w_sym, gensym("x"));
    EXPECT_EQ(a.properties[2].name, "order");
    EXPECT_EQ(a.properties[3].name, "style");
    // The later text took over the place of "enumindex", between order and enumvals.
    EXPECT_EQ(a.properties[3].text, std::optional<std::string>("enum"));
    EXPECT_EQ(a.properties[4].name, "enumvals");
    ASSERT_EQ(a.properties[4].atoms.size(), 3u);
    EXPECT_EQ(a.properties[4].atoms[0].a_type, atomtype_sym);
    EXPECT_EQ(a.properties[4].atoms[0].a_w.w_sym, gensym("No Overlap"));
    EXPECT_EQ(a.properties[4].atoms[2].a_w.w_sym, gensym("Pitch Only"));
    // The text is kept exactly as passed, with its quotes and the space at the end.
    EXPECT_EQ(a.properties[4].text, std::optional<std::string>("\"No Overlap\" \"Overlap\" \"Pitch Only\" "));
}

TEST_F(Classes, ObjectGetmethodFindsAnyMethodOfAHostObject) {
    t_class* c = probe::make_class("classes.probe");
    t_object* box = orvel_host::new_box("classes.probe");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(object_getmethod(box, gensym("assist")), nullptr); // type 9: not from a patch, but there
    // An unknown name and a null object both answer null, so a caller has to check before it casts
    // and calls.
    EXPECT_EQ(object_getmethod(box, gensym("nosuch")), nullptr);
    EXPECT_EQ(object_getmethod(nullptr, gensym("int")), nullptr);
    EXPECT_EQ(orvel_host::describe(c).methods.size(), 6u);
    orvel_host::free_box(box);
}

} // namespace
