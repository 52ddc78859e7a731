// The help patch as written: the patches of zor.solokey and zor.velocurve against the patches
// the test suite keeps, and for probe classes the lines and boxes of attributes, messages and
// ports, the example's cords from every box into the object and from each outlet, and the
// file written or refused.

#include "doc_test_support.h"
#include "kelm_objects.h"

#include "solokey.h"
#include "velocurve.h"

#include "kelm/doc/help_patch.h"
#include "kelm/doc/pd_patch.h"
#include "kelm/kelm.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qnw::kelm::testing {
namespace {

// The labels given to an attribute go with these values by position: 0, 1 and 2. `shown` has
// labels for the first two alone.
enum class mode { off, on, automatic };

// Every kind of attribute and message, two inlets and two outlets.
struct full_probe : object<full_probe> {
    // Tries the markup of descriptions: in the patch #bang has to lose its hash sign, while @state
    // and the square brackets stay as they are.
    static constexpr const char* class_description = "A probe. It has #bang and @state, like [zor.solokey].";
    static constexpr const char* class_author = "Jo & #co";
    // Uneven on purpose: the blanks around the names and the empty entry between the commas have
    // to go, leaving "x, y".
    static constexpr const char* class_related = " x ,   ,y";

    // Ports are numbered in the order of declaration, so this one is inlet 0, the left one.
    inlet<> left{this, "Notes, commands"};
    inlet<> right{this, "Velocities"};
    outlet<> first{this, "Note out"};
    outlet<> second{this, "Velocity out"};

    // With labels the help lists the numbers beside them, "0 Off, 1 On, 2 Auto", in place of a
    // range.
    attribute<mode, threadsafe::no> state{this,
                                          "state",
                                          mode::off,
                                          title{"State"},
                                          description{"The state."},
                                          std::vector<std::string>{"Off", "On", "Auto"}};
    attribute<std::int32_t, threadsafe::no> level{this,         "level", 100, title{"Level"}, description{"How loud."},
                                                  range{1, 127}};
    attribute<double, threadsafe::no> bend{
        this, "bend", 0.0, title{"Bend"}, description{"How bent."}, range{-1.0, 1.0}};
    // Without a range the help says "a number", and the number box gets 0 and 0 as its limits,
    // which Pd takes as no limits.
    attribute<double, threadsafe::no> gain{this, "gain", 0.5, title{"Gain"}, description{"Any gain."}};
    attribute<mode, threadsafe::no> shown{
        this, "shown", mode::on, title{"Shown"}, description{"Read only."}, std::vector<std::string>{"Off", "On"}};
    attribute<std::int32_t, threadsafe::no> hidden{this, "hidden", 1, title{"Hidden"}, description{"Not a host's."}};
    // The blank makes the name two words in Pd, so the attribute is described but gets neither a
    // way to set it nor one to read it.
    attribute<std::int32_t, threadsafe::no> spaced{this, "two words", 3, title{"Spaced"}, description{"Odd name."}};

    message<> bang{this, "bang", description{"Sends @state out."}, [](const atoms&) { return atoms{}; }};
    message<> number{this, "number", description{"A note."}, [](const atoms&) { return atoms{}; }};
    message<> list{this, "list", description{"A pair."}, [](const atoms&) { return atoms{}; }};
    message<> anything{this, "anything", description{"The rest."}, [](const atoms&) { return atoms{}; }};
    // Must leave no trace in the patch, neither its name nor its description.
    message<> notify{this, "notify", description{"Host notifications."}, [](const atoms&) { return atoms{}; }};
    // A semicolon ends a message in Pd, so this one is described but has no message box.
    message<> odd{this, "odd;name", description{"Cannot be sent."}, [](const atoms&) { return atoms{}; }};

    full_probe() {
        // Set in the body because the attributes are complete by then. Read only leaves the
        // reading with get; the visibility of 2 keeps `hidden` out of the patch altogether.
        shown.readonly = true;
        hidden.visibility = 2;
    }
};

// One inlet, one outlet and nothing else to set: no attribute outlet.
struct bare_probe : object<bare_probe> {
    inlet<> in{this, "Velocities"};
    outlet<> out{this, "Velocities out"};
    // Enough for the example to play velocities, though the class has no second inlet.
    message<> number{this, "number", description{"A velocity."}, [](const atoms&) { return atoms{}; }};
};

// A patch file read back: the words of each record, split as the writer joins them.
struct read_patch {
    std::vector<std::string> lines;
    // A box's index here is the number the cords use, as Pd counts the objects of a canvas from 0
    // in the order of the file. A record left out or added wrongly would shift the ends of the
    // cords after it.
    std::vector<std::vector<std::string>> boxes; // every record but the canvas and the cords
    struct cord {
        int from, outlet, to, inlet;
    };
    std::vector<cord> cords;

    explicit read_patch(const std::string& text) {
        std::istringstream in{text};
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
            // The last character, the record's semicolon, is left off so that it does not stick to
            // the last word.
            std::istringstream record{line.substr(0, line.size() - 1)};
            std::vector<std::string> words;
            for (std::string word; record >> word;)
                words.push_back(word);
            // The four numbers are the source box, its outlet, the target box and its inlet: "#X
            // connect 3 0 5 1;" leads from outlet 0 of box 3 to inlet 1 of box 5.
            if (words.size() > 1 && words[0] == "#X" && words[1] == "connect")
                cords.push_back({std::stoi(words[2]), std::stoi(words[3]), std::stoi(words[4]), std::stoi(words[5])});
            else if (words.size() > 1 && words[0] == "#X")
                boxes.push_back(words);
        }
    }

    // The atoms after the position, without a width: the text the box was made with.
    static std::string text_of(const std::vector<std::string>& box) {
        std::string text;
        // Words 0 to 3 are #X, the kind and the two coordinates, so "#X msg 20 40 get level;"
        // gives "get level".
        for (std::size_t i = 4; i < box.size(); ++i)
            text += (text.empty() ? "" : " ") + box[i];
        // The width follows the text as ", f" and a number: "foo, f 12" becomes "foo". The search
        // is from the end because the width comes last.
        if (const std::size_t width = text.rfind(", f "); width != std::string::npos)
            text.erase(width);
        return text;
    }

    // The order of the file is kept, so a test can ask which comment comes first.
    std::vector<std::string> texts_of(const std::string& kind) const {
        std::vector<std::string> texts;
        for (const auto& box : boxes)
            if (box[1] == kind)
                texts.push_back(text_of(box));
        return texts;
    }

    // The whole text must match, and the first such box wins. The -1 for a missing box can go
    // straight into reaches, which finds no cord at it and answers false, so the test fails there.
    int box_of(const std::string& kind, const std::string& text) const {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i][1] == kind && text_of(boxes[i]) == text)
                return static_cast<int>(i);
        return -1;
    }

    bool has_comment(const std::string& plain) const {
        const std::vector<std::string> comments = texts_of("text");
        // The file holds the text as Pd atoms, so the plain text is put into that form before the
        // two are compared as wholes.
        return std::find(comments.begin(), comments.end(), pd_atoms(plain)) != comments.end();
    }

    // Whether cords lead from box `from` to inlet `inlet` of box `to`, through any boxes.
    bool reaches(int from, int to, int inlet) const {
        // Remembering the boxes already visited keeps a ring of cords from being followed forever.
        std::set<int> seen{from};
        std::vector<int> open{from};
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            for (const cord& c : cords) {
                if (c.from != at)
                    continue;
                // The inlet counts only at the goal; on the way a box is passed from any inlet to
                // any outlet. A cord into another inlet of the goal does not end the search.
                if (c.to == to && c.inlet == inlet)
                    return true;
                if (seen.insert(c.to).second)
                    open.push_back(c.to);
            }
        }
        return false;
    }
};

class HelpPatchTest : public doc_test {
protected:
    template <class T>
    static std::string help_of(const std::string& class_name) {
        // The texts come from T, but the name in the patch is the one given, so a test may call a
        // probe what it likes.
        const prototype<T> instance;
        return help_patch_text(*instance, class_name, doc_class_texts<T>());
    }

    // What every help patch holds, whatever its class: one record a line, a canvas first, cords
    // between boxes that exist, each into an inlet the box has, every message box and number
    // box cabled into the object, and a [print] on every outlet.
    static void expect_well_formed(const read_patch& patch, const std::string& class_name, int inlets, int outlets) {
        // A failed ASSERT leaves only this helper, which returns void as GoogleTest requires. The
        // calling test goes on with the failure noted.
        ASSERT_FALSE(patch.lines.empty());
        // rfind from position 0 can match only at the start, which makes it a test for the prefix.
        EXPECT_EQ(patch.lines[0].rfind("#N canvas 0 50 ", 0), 0u);
        for (const std::string& line : patch.lines) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.back(), ';') << line;
            // The last character is left out as the record's own end. A semicolon before it needs
            // a backslash, or Pd would end the record there.
            for (std::size_t i = 0; i + 1 < line.size(); ++i)
                EXPECT_FALSE(line[i] == ';' && (i == 0 || line[i - 1] != '\\')) << line;
        }
        const int object = patch.box_of("obj", class_name);
        ASSERT_GE(object, 0);
        for (const read_patch::cord& c : patch.cords) {
            EXPECT_LT(c.from, static_cast<int>(patch.boxes.size()));
            EXPECT_LT(c.to, static_cast<int>(patch.boxes.size()));
            // Ports are checked at the object alone, as the counts of the other boxes are not
            // known here.
            if (c.to == object) {
                EXPECT_LT(c.inlet, inlets);
            }
            if (c.from == object) {
                EXPECT_LT(c.outlet, outlets);
            }
        }
        for (int box = 0; box < static_cast<int>(patch.boxes.size()); ++box) {
            const std::string& kind = patch.boxes[box][1];
            // Either direction will do: a box may feed the object, or show what comes out of it.
            if ((kind == "msg" || kind == "floatatom") && !patch.reaches(object, box, 0) &&
                !patch.reaches(box, object, 0))
                ADD_FAILURE() << "box " << box << " " << read_patch::text_of(patch.boxes[box])
                              << " is not cabled into the object";
        }
        for (int outlet = 0; outlet < outlets; ++outlet) {
            const bool printed = std::any_of(patch.cords.begin(), patch.cords.end(), [&](const read_patch::cord& c) {
                // Word 4 is the first of the box's text, so "print attribute" matches too. The
                // cord has to lead there directly, not through other boxes.
                return c.from == object && c.outlet == outlet && patch.boxes[c.to][4] == "print";
            });
            EXPECT_TRUE(printed) << "outlet " << outlet;
        }
    }
};

TEST_F(HelpPatchTest, SolokeyAndVelocurvePatchesAreTheKeptPatches) {
    for (const auto& [name, text] : {std::pair{"zor.solokey", help_of<zor::solokey>("zor.solokey")},
                                     std::pair{"zor.velocurve", help_of<zor::velocurve>("zor.velocurve")}}) {
        const std::string kept = read_file(fs::path{PD_HELP_EXPECTED_DIR} / (std::string{name} + "-help.pd"));
        // An empty kept text fails here under the class's name, before the comparison would print
        // the whole patch as a difference.
        ASSERT_FALSE(kept.empty()) << name;
        // The comparison is exact, so a change in the wording or the layout of help patches also
        // needs the kept files changed.
        EXPECT_EQ(text, kept) << name;
    }
}

TEST_F(HelpPatchTest, SolokeyExamplePlaysPairsIntoBothInletsAndReadsTheAttributeOutlet) {
    const read_patch patch{help_of<zor::solokey>("zor.solokey")};
    expect_well_formed(patch, "zor.solokey", 2, 3);
    const int object = patch.box_of("obj", "zor.solokey");
    const int unpack = patch.box_of("obj", "unpack f f");
    EXPECT_TRUE(patch.reaches(patch.box_of("obj", "loadbang"), unpack, 0));
    // The commas part the text into four messages, each a key and a velocity: 64 is struck while
    // 60 is held, and the zeros release them in turn.
    EXPECT_TRUE(patch.reaches(patch.box_of("msg", pd_atoms("60 100, 64 40, 64 0, 60 0")), unpack, 0));
    // unpack sends from its right outlet first, so the velocity is in the right inlet when the key
    // comes into the left.
    EXPECT_TRUE(patch.reaches(unpack, object, 0));
    EXPECT_TRUE(patch.reaches(unpack, object, 1));
    // In the file the dollar sign has a backslash before it, which C++ writes as two.
    for (const char* box : {"legatomode \\$1", "get legatomode", "priority \\$1", "get priority", "clear"})
        EXPECT_TRUE(patch.reaches(patch.box_of("msg", box), object, 0)) << box;
    EXPECT_GE(patch.box_of("obj", "print attribute"), 0);
    EXPECT_TRUE(patch.has_comment("Inlet 1 (right): MIDI velocity"));
    EXPECT_TRUE(patch.has_comment("Outlet 2 (right): an attribute's name and value, in answer to get and the name."));
}

TEST_F(HelpPatchTest, EachAttributeHasItsTitleValuesDefaultAndHowToSetAndReadIt) {
    const read_patch patch{help_of<full_probe>("probe")};
    expect_well_formed(patch, "probe", 2, 3);
    // Ends just before the attribute's name, so each expectation below goes on with the name and
    // an example value.
    const std::string use = " Set it in the box, [probe @";
    EXPECT_TRUE(patch.has_comment("@state (State): 0 Off, 1 On, 2 Auto. Default 0." + use +
                                  "state 1], or by the message state 1, read it with get state. The state."));
    // The example value is the top of the range, 127 here and 1 for bend; gain, without a range,
    // shows its default of 0.5.
    EXPECT_TRUE(patch.has_comment("@level (Level): from 1 to 127. Default 100." + use +
                                  "level 127], or by the message level 127, read it with get level. How loud."));
    EXPECT_TRUE(patch.has_comment("@bend (Bend): from -1 to 1. Default 0." + use +
                                  "bend 1], or by the message bend 1, read it with get bend. How bent."));
    EXPECT_TRUE(patch.has_comment("@gain (Gain): a number. Default 0.5." + use +
                                  "gain 0.5], or by the message gain 0.5, read it with get gain. Any gain."));
    // The last two sentences come from different places: "Read only: get shown." is the help's
    // own, and "Read only." is the attribute's description.
    EXPECT_TRUE(patch.has_comment("@shown (Shown): 0 Off, 1 On. Default 1. Read only: get shown. Read only."));
    EXPECT_TRUE(patch.has_comment("@two words (Spaced): an integer. Default 3. Odd name."));

    // A number box kept to the attribute's values sets it; `get` reads it back.
    for (const auto& [name, low, high] : {std::tuple{"state", "0", "2"}, std::tuple{"level", "1", "127"},
                                          std::tuple{"bend", "-1", "1"}, std::tuple{"gain", "0", "0"}}) {
        const int setter = patch.box_of("msg", std::string{name} + " \\$1");
        ASSERT_GE(setter, 0) << name;
        // Looks for the number box by its cord into the setter, since it has no text to be found
        // by.
        const auto number = std::find_if(patch.cords.begin(), patch.cords.end(), [&](const read_patch::cord& c) {
            return c.to == setter && patch.boxes[c.from][1] == "floatatom";
        });
        ASSERT_NE(number, patch.cords.end()) << name;
        // In a floatatom record word 4 is the width, and words 5 and 6 are the lower and the upper
        // limit.
        EXPECT_EQ(patch.boxes[number->from][5], low) << name;
        EXPECT_EQ(patch.boxes[number->from][6], high) << name;
        EXPECT_GE(patch.box_of("msg", std::string{"get "} + name), 0) << name;
    }
    EXPECT_EQ(patch.box_of("msg", "shown \\$1"), -1);
    EXPECT_GE(patch.box_of("msg", "get shown"), 0);

    // Kept out of the host class, or not one word of Pd: no box at all.
    for (const std::string& text : patch.texts_of("msg")) {
        // These look for a part of the text, so a setter and a reading with get would both be
        // caught.
        EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
        EXPECT_EQ(text.find("two"), std::string::npos) << text;
    }
    for (const std::string& text : patch.texts_of("text"))
        EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
}

TEST_F(HelpPatchTest, MessagesHaveTheirDescriptionsAndABoxWhenTheyHaveANameOfTheirOwn) {
    const read_patch patch{help_of<full_probe>("probe")};
    EXPECT_TRUE(patch.has_comment("bang: Sends @state out."));
    EXPECT_TRUE(patch.reaches(patch.box_of("msg", "bang"), patch.box_of("obj", "probe"), 0));
    // number, list and anything are Pd's kinds of input rather than names to send, so the help
    // puts them in words.
    EXPECT_TRUE(patch.has_comment("A number: A note."));
    EXPECT_TRUE(patch.has_comment("A list: A pair."));
    EXPECT_TRUE(patch.has_comment("Any other message: The rest."));
    EXPECT_TRUE(patch.has_comment("odd;name: Cannot be sent."));
    // Whole texts are compared, so a longer message that merely begins with one of these names is
    // still allowed.
    for (const char* name : {"float", "list", "anything", "odd"})
        for (const std::string& text : patch.texts_of("msg"))
            EXPECT_NE(text, name);
    // Only the host sends it.
    for (const std::string& text : patch.texts_of("text"))
        EXPECT_EQ(text.find("notif"), std::string::npos) << text;
    // The full name is looked for here, while the comments are searched for the shorter notif,
    // which also occurs in the description's "notifications".
    for (const std::string& text : patch.texts_of("msg"))
        EXPECT_EQ(text.find("notify"), std::string::npos) << text;
}

TEST_F(HelpPatchTest, ClassTextsShowTheirMarkupAsWrittenAndLeaveOutWhatIsNotDeclared) {
    const read_patch full{help_of<full_probe>("probe")};
    EXPECT_TRUE(full.has_comment("A probe. It has bang and @state, like [zor.solokey]."));
    EXPECT_TRUE(full.has_comment("By Jo & co. See also: x, y."));
    EXPECT_TRUE(full.has_comment("Inlet 0 (left): Notes, commands"));
    // Neither left nor right: the attribute outlet comes after it as number 2 and is the right
    // one.
    EXPECT_TRUE(full.has_comment("Outlet 1: Velocity out"));

    const read_patch bare{help_of<bare_probe>("bare")};
    const std::vector<std::string> comments = bare.texts_of("text");
    // The two elements read below have to exist, so the test stops here otherwise.
    ASSERT_GE(comments.size(), 2u);
    // The class declares no description, author or related names, so the example follows the title
    // with nothing between them.
    EXPECT_EQ(comments[0], "bare");
    EXPECT_EQ(comments[1].rfind("Example:", 0), 0u) << comments[1];
}

TEST_F(HelpPatchTest, AOneInletBoxWithoutAttributesGetsVelocitiesAndNoAttributeOutlet) {
    const read_patch patch{help_of<bare_probe>("bare")};
    expect_well_formed(patch, "bare", 1, 1);
    const int object = patch.box_of("obj", "bare");
    // Velocities alone, without keys, as there is one inlet and nothing to unpack; the last one,
    // 0, is a release.
    EXPECT_TRUE(patch.reaches(patch.box_of("msg", pd_atoms("100, 40, 0")), object, 0));
    EXPECT_EQ(patch.box_of("obj", "unpack f f"), -1);
    EXPECT_EQ(patch.box_of("obj", "print attribute"), -1);
    EXPECT_GE(patch.box_of("obj", "print outlet0"), 0);
    // A port that is the only one of its kind is called neither left nor right.
    EXPECT_TRUE(patch.has_comment("Inlet 0: Velocities"));
    EXPECT_TRUE(patch.has_comment("Outlet 0: Velocities out"));
    for (const std::string& text : patch.texts_of("text"))
        EXPECT_EQ(text.find("attribute"), std::string::npos) << text;
}

TEST_F(HelpPatchTest, VelocurveExamplePlaysVelocitiesIntoItsOneInlet) {
    const read_patch patch{help_of<zor::velocurve>("zor.velocurve")};
    // The second outlet is the one for attributes, though the class passes velocities through a
    // single one.
    expect_well_formed(patch, "zor.velocurve", 1, 2);
    const int object = patch.box_of("obj", "zor.velocurve");
    // reaches follows the cords through other boxes, so the example may have some between the
    // loadbang and the object.
    EXPECT_TRUE(patch.reaches(patch.box_of("obj", "loadbang"), object, 0));
    for (const char* box : {"mode \\$1", "curve \\$1", "fixed \\$1", "get curve", "bang", "reset"})
        EXPECT_TRUE(patch.reaches(patch.box_of("msg", box), object, 0)) << box;
}

TEST_F(HelpPatchTest, TheFileIsThePatchTextOrARuntimeErrorNamingIt) {
    const prototype<bare_probe> instance;
    const fs::path file = scratch / "bare-help.pd";
    write_help_patch(*instance, file.string(), "bare", doc_class_texts<bare_probe>());
    // Read back as bytes, so a line end changed in writing would show as a difference.
    EXPECT_EQ(read_bytes(file), help_patch_text(*instance, "bare", doc_class_texts<bare_probe>()));

    // The folder `missing` does not exist, so the file cannot be opened for writing.
    const fs::path nowhere = scratch / "missing" / "bare-help.pd";
    try {
        write_help_patch(*instance, nowhere.string(), "bare", doc_class_texts<bare_probe>());
        // Reached only if nothing was thrown; without it a silent failure to write would pass.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string{error.what()}, "cannot write the help patch " + nowhere.string());
    }
    // The failed attempt must not have made the folder either.
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

} // namespace
} // namespace qnw::kelm::testing
