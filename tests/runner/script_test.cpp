// The script reader: words, atoms by the typed-text rule, and each command's shape and errors.

#include "script/script.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using orvel_host::t_atom;
using orvel_host::t_atom_float;
using orvel_host::t_atom_long;
using orvel_runner::command;
using orvel_runner::read_command;

// An atom as a comparable value: integer, float or symbol text.
using value = std::variant<t_atom_long, t_atom_float, std::string>;

// The type tag chooses which member of a_w is read, and the variant alternative records that type,
// so integer 60 and float 60 compare as different values.
value value_of(const t_atom& a) {
    switch (a.a_type) {
    case qnw::orvel::atomtype_long:
        return a.a_w.w_long;
    case qnw::orvel::atomtype_float:
        return a.a_w.w_float;
    case qnw::orvel::atomtype_sym:
        // Copying the name into a string makes symbols compare by their characters, not by
        // pointer.
        return std::string(a.a_w.w_sym->s_name);
    default:
        // No expected value in the tables below holds this text, so an atom of another type makes
        // the comparison fail instead of passing unseen.
        return std::string("<not a number or symbol>");
    }
}

// Order and length are kept, so one EXPECT_EQ on the result checks the number of arguments, their
// order, their types and their values together.
std::vector<value> values_of(const std::vector<t_atom>& atoms) {
    std::vector<value> values;
    for (const t_atom& a : atoms)
        values.push_back(value_of(a));
    return values;
}

TEST(ScriptWords, SplitAtAnyRunOfWhiteSpace) {
    using words = std::vector<std::string>;
    EXPECT_EQ(orvel_runner::split_words("send k 0 int 60"), (words{"send", "k", "0", "int", "60"}));
    // Leading blanks give no empty first word, and a carriage return counts as white space, so a
    // line ending in CR LF leaves no "\r" on its last word.
    EXPECT_EQ(orvel_runner::split_words("  send\tk  0\r"), (words{"send", "k", "0"}));
    EXPECT_EQ(orvel_runner::split_words(" \t "), words{});
    // Quotes do not group: the blank inside "c d" still splits, giving two words that each keep
    // their quote character.
    EXPECT_EQ(orvel_runner::split_words("a\"b \"c d\""), (words{"a\"b", "\"c", "d\""}));
}

TEST(ScriptWords, BlankAndCommentLinesHoldNoCommand) {
    // An empty optional means there is nothing to run, unlike a malformed line, for which
    // read_command throws. "#new" shows that the mark needs no blank after it.
    for (const char* line : {"", "   ", "\t\r", "# a comment", "#", "  # indented", "#new k zor.solokey"})
        EXPECT_FALSE(read_command(line).has_value()) << '"' << line << '"';
}

TEST(ScriptAtoms, IntegersFloatsAndSymbols) {
    // The limits come from t_atom_long, so the rows follow its width. With 64 bits, appending "0"
    // turns 9223372036854775807 into 92233720368547758070, which no longer fits and is expected as
    // a float.
    const std::string max = std::to_string(std::numeric_limits<t_atom_long>::max());
    const std::string min = std::to_string(std::numeric_limits<t_atom_long>::min());
    const struct {
        std::string word;
        // The alternative matters as well as the number: "1." must give float 1, while "007" must
        // give integer 7. A word that is a number only in part, such as "1e" or "60a", stays a
        // symbol whole.
        value expected;
    } cases[] = {
        {"60", t_atom_long{60}},
        {"+5", t_atom_long{5}},
        {"-12", t_atom_long{-12}},
        {"-0", t_atom_long{0}},
        {"007", t_atom_long{7}},
        {max, std::numeric_limits<t_atom_long>::max()},
        {min, std::numeric_limits<t_atom_long>::min()},
        // Beyond the host integer: still a number, so a float.
        {max + "0", t_atom_float(std::stod(max + "0"))},
        {min + "0", t_atom_float(std::stod(min + "0"))},
        {"60.7", t_atom_float(60.7)},
        {"1e3", t_atom_float(1000)},
        {"-2.5E-1", t_atom_float(-0.25)},
        {".5", t_atom_float(0.5)},
        {"1.", t_atom_float(1)},
        {"+", std::string("+")},
        {"-", std::string("-")},
        {".", std::string(".")},
        {"1e", std::string("1e")},
        {"e3", std::string("e3")},
        {"60a", std::string("60a")},
        {"0x10", std::string("0x10")},
        {"inf", std::string("inf")},
        {"nan", std::string("nan")},
        {"@legatomode", std::string("@legatomode")},
        {"\"60\"", std::string("\"60\"")}, // quotes are characters in a script
        {"a\"b", std::string("a\"b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_of(orvel_runner::word_atom(c.word)), c.expected) << c.word;
}

TEST(ScriptCommands, WellFormedLines) {
    // The lambda returns a value, so it cannot use ASSERT_TRUE. For a line without a command it
    // records a failure and hands back an empty free_command, on which std::get throws when
    // another kind of command was asked for.
    const auto read = [](const std::string& line) {
        std::optional<command> c = read_command(line);
        EXPECT_TRUE(c.has_value()) << line;
        return c.value_or(orvel_runner::free_command{});
    };

    const auto made = std::get<orvel_runner::new_command>(read("new k zor.solokey @legatomode 1"));
    EXPECT_EQ(made.box, "k");
    EXPECT_EQ(made.class_name, "zor.solokey");
    EXPECT_EQ(values_of(made.args), (std::vector<value>{std::string("@legatomode"), t_atom_long{1}}));
    EXPECT_TRUE(std::get<orvel_runner::new_command>(read("new k zor.solokey")).args.empty());

    const struct {
        std::string line;
        long inlet;
        std::string selector;
        // The selector decides how the words are typed: "float 60" must give a float, while the 60
        // in "list 60 100" stays an integer.
        std::vector<value> args;
    } sends[] = {
        {"send k 1 int 100", 1, "int", {t_atom_long{100}}},
        {"send k 0 int -3", 0, "int", {t_atom_long{-3}}},
        {"send k 0 float 60.7", 0, "float", {t_atom_float(60.7)}},
        {"send k 0 float 60", 0, "float", {t_atom_float(60)}}, // a float even when written whole
        {"send k 0 list 60 100", 0, "list", {t_atom_long{60}, t_atom_long{100}}},
        {"send k 0 clear", 0, "clear", {}},
        {"send k 0 priority 2", 0, "priority", {t_atom_long{2}}},
        {"send k 12 anything 1.5 x", 12, "anything", {t_atom_float(1.5), std::string("x")}},
    };
    for (const auto& s : sends) {
        const auto sent = std::get<orvel_runner::send_command>(read(s.line));
        EXPECT_EQ(sent.box, "k") << s.line;
        EXPECT_EQ(sent.inlet, s.inlet) << s.line;
        EXPECT_EQ(sent.selector, s.selector) << s.line;
        EXPECT_EQ(values_of(sent.args), s.args) << s.line;
    }

    // The two names and the two numbers differ, so swapped ends would show: outlet 1 of a goes to
    // inlet 0 of b.
    const auto cord = std::get<orvel_runner::connect_command>(read("connect a 1 b 0"));
    EXPECT_EQ(cord.from, "a");
    EXPECT_EQ(cord.outlet, 1);
    EXPECT_EQ(cord.to, "b");
    EXPECT_EQ(cord.inlet, 0);

    const auto got = std::get<orvel_runner::get_command>(read("get k priority"));
    EXPECT_EQ(got.box, "k");
    EXPECT_EQ(got.attribute, "priority");

    EXPECT_EQ(std::get<orvel_runner::thread_command>(read("thread main")).sender, orvel_host::thread::main);
    EXPECT_EQ(std::get<orvel_runner::thread_command>(read("thread timer")).sender, orvel_host::thread::timer);
    EXPECT_EQ(std::get<orvel_runner::thread_command>(read("thread other")).sender, orvel_host::thread::other);

    EXPECT_EQ(std::get<orvel_runner::free_command>(read("free k")).box, "k");
}

// Inlet and outlet numbers take no sign: "+1" is refused here although word_atom reads "+5" as
// integer 5. A number too large is an error, not a wrapped value.
TEST(ScriptCommands, MalformedLinesSayWhy) {
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {"play k 0 int 60", "unknown command \"play\""},
        {"New k zor.solokey", "unknown command \"New\""},
        {"new k", "missing words, expected: new NAME CLASS [ATOM...]"},
        {"send k 0", "missing words, expected: send NAME INLET SELECTOR [ATOM...]"},
        {"send k x int 60", "bad inlet number \"x\""},
        {"send k -1 int 60", "bad inlet number \"-1\""},
        {"send k +1 int 60", "bad inlet number \"+1\""},
        {"send k 99999999999999999999 int 60", "bad inlet number \"99999999999999999999\""},
        {"send k 0 int", "int takes one integer"},
        {"send k 0 int 60 100", "int takes one integer"},
        {"send k 0 int 60.5", "int takes one integer, got \"60.5\""},
        {"send k 0 int 99999999999999999999", "int takes one integer, got \"99999999999999999999\""},
        {"send k 0 float", "float takes one number"},
        {"send k 0 float sixty", "float takes one number, got \"sixty\""},
        {"connect a 0 b", "missing words, expected: connect NAME OUTLET NAME2 INLET"},
        {"connect a 0 b 1 2", "too many words, expected: connect NAME OUTLET NAME2 INLET"},
        {"connect a 1.0 b 1", "bad outlet number \"1.0\""},
        {"connect a 0 b one", "bad inlet number \"one\""},
        {"get k", "missing words, expected: get NAME ATTR"},
        {"get k priority 2", "too many words, expected: get NAME ATTR"},
        {"thread", "missing words, expected: thread main|timer|other"},
        {"thread fast", "unknown thread \"fast\", expected main, timer or other"},
        {"free", "missing words, expected: free NAME"},
        {"free a b", "too many words, expected: free NAME"},
    };
    for (const auto& c : cases) {
        // A line read without an exception reaches ADD_FAILURE, which does not stop the loop, so
        // the remaining rows still run. An exception of another type ends the test as failed.
        try {
            read_command(c.line);
            ADD_FAILURE() << "no error for: " << c.line;
        } catch (const orvel_runner::script_error& e) {
            EXPECT_EQ(e.what(), c.reason) << c.line;
        }
    }
}

} // namespace
