#include "kelm/doc/help_patch.h"

#include "kelm/attribute.h"
#include "kelm/doc/doc_format.h"
#include "kelm/doc/pd_patch.h"
#include "kelm/doc/str.h"
#include "kelm/message.h"
#include "kelm/outlet.h"
#include "kelm/port.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnw::kelm {
namespace {

// ---- Texts

// A formatted text (doc_format.h) as plain words: an attribute's element shows as @name, an
// object's as [name], a message's as its name, and the entities as their characters.
std::string plain_text(const std::string& formatted) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> markup = {{
        {"<at>", "@"},
        {"</at>", ""},
        {"<o>", "["},
        {"</o>", "]"},
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&apos;", "'"},
        {"<m>", ""},
        {"</m>", ""},
    }};
    std::string plain;
    for (std::size_t at = 0; at < formatted.size();) {
        const std::string_view rest = std::string_view{formatted}.substr(at);
        const auto found = std::find_if(markup.begin(), markup.end(), [&](const auto& item) {
            return rest.substr(0, item.first.size()) == item.first;
        });
        if (found != markup.end()) {
            plain += found->second;
            at += found->first.size();
        } else {
            plain += formatted[at++];
        }
    }
    return plain;
}

// A description as declared, through the markup every description is written in.
std::string described(const std::string& declared) {
    return plain_text(doc_format(declared));
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string atom_text(const atom& value) {
    switch (value.type()) {
    case orvel::atomtype_long:
        return std::to_string(orvel::atom_getlong(&value));
    case orvel::atomtype_float:
        return number_text(orvel::atom_getfloat(&value));
    case orvel::atomtype_sym:
        return symbol{value}.text();
    default:
        return "";
    }
}

// The titles of an enumeration, read back from its range text: each title in double quotes,
// then a space. Empty for any other attribute.
std::vector<std::string> enumeration_titles(attribute_base& attribute) {
    const std::string range = attribute.range_string();
    std::vector<std::string> titles;
    for (std::size_t at = 0; at < range.size() && range[at] == '"';) {
        const std::size_t end = range.find("\" ", at + 1);
        if (end == std::string::npos)
            break;
        titles.push_back(range.substr(at + 1, end - at - 1));
        at = end + 2;
    }
    return titles;
}

// What a player needs to know to set one attribute: the values it takes, in words and as a
// number box's limits, the value it starts with and a value to show setting it with.
struct attribute_values {
    std::string described; // "0 None, 1 Overlap", "from 1 to 127", "a number"
    std::string low = "0"; // both "0": a number box without limits
    std::string high = "0";
    std::string initial;
    std::string example;
};

attribute_values values_of(attribute_base& attribute) {
    attribute_values values;
    const atoms initial = static_cast<atoms>(attribute);
    if (!initial.empty())
        values.initial = atom_text(initial.front());
    const std::vector<std::string> titles = enumeration_titles(attribute);
    const atoms& limits = attribute.range_limits();
    if (!titles.empty()) {
        for (std::size_t i = 0; i < titles.size(); ++i)
            values.described += (i == 0 ? "" : ", ") + std::to_string(i) + ' ' + titles[i];
        values.high = std::to_string(titles.size() - 1);
        values.example = values.initial != "0" || titles.size() == 1 ? "0" : "1";
    } else if (limits.size() == 2) {
        values.low = atom_text(limits[0]);
        values.high = atom_text(limits[1]);
        values.described = "from " + values.low + " to " + values.high;
        values.example = values.initial == values.high ? values.low : values.high;
    } else {
        values.described = attribute.datatype.text() == "float64" ? "a number" : "an integer";
        values.example = values.initial;
    }
    return values;
}

// ---- Layout, in Pd's pixels at the patch's font size
//
// The example's boxes stand over the object's box: [loadbang], the phrase and [unpack f f]
// down the left, over the left inlet; right of the phrase a number box over a message box
// setting each attribute, its `get` beside it and a box for each message, all in one row with
// nothing under it but the cords into the left inlet, which so cross no box. The number boxes
// and [print]s of the outlets are under the object; the texts are above and below the example.

constexpr int margin = 20;
constexpr int box_row = 30;       // the height of a row of boxes, its gap to the next included
constexpr int box_gap = 10;       // between two boxes of a row
constexpr int wide_text = 90;     // characters of a comment across the patch
constexpr int port_spacing = 150; // between two inlets or outlets of the object's box
constexpr int io_width = 7;       // of an inlet or an outlet
constexpr int number_digits = 5;

// Characters as UTF-8 counts them, which is how wide Pd draws the text.
int characters(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int box_width(std::string_view text) {
    return std::max(characters(text), 3) * pd_patch::character_width + 12;
}

constexpr int number_width = number_digits * pd_patch::character_width + 4;

// How many lines Pd needs for `text` wrapped at `width` characters.
int wrapped_lines(const std::string& text, int width) {
    int lines = 1;
    int column = 0;
    for (const std::string& word : str::split(text, ' ')) {
        const int length = characters(word);
        if (length == 0)
            continue;
        if (column > 0 && column + 1 + length > width) {
            ++lines;
            column = 0;
        }
        column += (column > 0 ? 1 : 0) + length;
        for (; column > width; column -= width)
            ++lines;
    }
    return lines;
}

// The phrase the example plays: hold 60, play 64 over it, release 64, release 60.
struct note_event {
    int note;
    int velocity;
};
constexpr std::array<note_event, 4> phrase = {{{60, 100}, {64, 40}, {64, 0}, {60, 0}}};

class help_writer {
public:
    help_writer(const object_base& prototype, const std::string& class_name, const refpage_class_texts& texts)
        : prototype_{prototype}, class_name_{class_name}, texts_{texts} {
        for (const auto& entry : prototype.attributes)
            if (entry.second->visibility != 2)
                attributes_.push_back(entry.second);
        inlets_ = std::max<int>(1, static_cast<int>(prototype.inlets.size()));
        outlets_ = static_cast<int>(prototype.outlets.size()) + (attributes_.empty() ? 0 : 1);
    }

    std::string text() {
        header();
        example();
        reference();
        return patch_.text(right_ + margin, y_ + margin);
    }

private:
    void comment(const std::string& text, int gap_after = 6) {
        if (text.empty())
            return;
        patch_.comment(margin, y_, text, wide_text);
        widen(margin + wide_text * pd_patch::character_width);
        y_ += wrapped_lines(text, wide_text) * pd_patch::line_height + 8 + gap_after;
    }

    void widen(int x) { right_ = std::max(right_, x); }

    void header() {
        comment(class_name_);
        comment(plain_text(texts_.description));
        std::string credits;
        if (!texts_.author.empty())
            credits = "By " + plain_text(texts_.author) + '.';
        std::string related;
        for (const std::string& name : texts_.related)
            if (const std::string trimmed = str::trim(name); !trimmed.empty())
                related += (related.empty() ? "" : ", ") + trimmed;
        if (!related.empty())
            credits += (credits.empty() ? "" : " ") + std::string{"See also: "} + related + '.';
        comment(credits, 14);
    }

    std::string example_text() const {
        std::string text =
            inlets_ > 1 ? "Example: [loadbang] plays a phrase once when this patch opens, and a click on it plays "
                          "it again: hold 60, play 64 over it, release 64, release 60. [unpack f f] sends each "
                          "velocity into the right inlet before its note into the left."
                        : "Example: [loadbang] plays velocities into the inlet once when this patch opens, and "
                          "a click on the message plays them again.";
        if (!attributes_.empty())
            text += " Drag a number box to set an attribute, click get to read it back on the right outlet.";
        return text;
    }

    // The phrase as one message box: note and velocity pairs for two inlets or more, the
    // velocities alone for one.
    std::string phrase_message() const {
        std::vector<std::string> sent;
        for (const note_event& event : phrase) {
            const std::string item = inlets_ > 1 ? std::to_string(event.note) + ' ' + std::to_string(event.velocity)
                                                 : std::to_string(event.velocity);
            if (std::find(sent.begin(), sent.end(), item) == sent.end())
                sent.push_back(item);
        }
        std::string message;
        for (const std::string& item : sent)
            message += (message.empty() ? "" : ", ") + item;
        return message;
    }

    void example() {
        comment(example_text(), 10);
        const std::string played = phrase_message();
        const int commands_x = margin + std::max(box_width(played), box_width("unpack f f")) + 3 * box_gap;

        const pd_patch::box loadbang = patch_.object(margin, y_, "loadbang");
        const pd_patch::box phrase_box = patch_.message(margin, y_ + box_row, played);
        patch_.connect(loadbang, 0, phrase_box, 0);
        int x = commands_x;
        for (attribute_base* attribute : attributes_)
            x = attribute_boxes(*attribute, x, y_ + box_row);
        for (const auto& [key, message] : prototype_.messages)
            if (message->type != message_type::direct_call && has_own_box(key)) {
                into_object_.push_back(patch_.message(x, y_ + box_row, key));
                x += box_width(key) + box_gap;
            }
        widen(x);
        pd_patch::box unpack = -1;
        if (inlets_ > 1) {
            unpack = patch_.object(margin, y_ + 2 * box_row, "unpack f f");
            patch_.connect(phrase_box, 0, unpack, 0);
        }
        into_object_.push_back(unpack >= 0 ? unpack : phrase_box);
        // Room under the row for the cords to fall at a slope that tells them apart.
        y_ += 4 * box_row;
        object_and_outlets(unpack);
    }

    // A number box over a message box setting the attribute, and a box reading it back, from
    // `x`; answers where the next box goes. A read-only attribute has the reading box alone,
    // and a name that is not a word of Pd has none.
    int attribute_boxes(attribute_base& attribute, int x, int y) {
        const std::string name = attribute.name.text();
        if (!is_plain_pd_word(name))
            return x;
        if (!attribute.readonly) {
            const attribute_values values = values_of(attribute);
            const std::string set = name + " $1";
            const pd_patch::box number = patch_.number(x, y - box_row, number_digits, values.low, values.high);
            const pd_patch::box setter = patch_.message(x, y, set);
            patch_.connect(number, 0, setter, 0);
            into_object_.push_back(setter);
            x += box_width(set) + box_gap;
        }
        const std::string get = "get " + name;
        into_object_.push_back(patch_.message(x, y, get));
        return x + box_width(get) + 3 * box_gap;
    }

    // Whether a message has a box of its own in the example: a message with a name of its own,
    // not the numbers, lists and other messages the inlets take.
    static bool has_own_box(const std::string& key) {
        return key != "float" && key != "int" && key != "list" && key != "anything" && is_plain_pd_word(key);
    }

    // The object's box, wide enough to spread its inlets and outlets apart, and a number box
    // and a [print] under each outlet; `unpack` (or -1) feeds its first two inlets.
    void object_and_outlets(pd_patch::box unpack) {
        const int ports = std::max(inlets_, outlets_);
        const int width =
            std::max(characters(class_name_) + 2,
                     ports > 1 ? (port_spacing * (ports - 1) + io_width) / pd_patch::character_width + 1 : 0);
        const int pixels = width * pd_patch::character_width + 4;

        const pd_patch::box object = patch_.object(margin, y_, class_name_, width);
        widen(margin + pixels);
        for (const pd_patch::box box : into_object_)
            patch_.connect(box, 0, object, 0);
        if (unpack >= 0)
            patch_.connect(unpack, 1, object, 1);
        y_ += box_row + 10;

        const int value_outlets = static_cast<int>(prototype_.outlets.size());
        for (int outlet = 0; outlet < outlets_; ++outlet) {
            int x = outlets_ > 1 ? margin + (pixels - io_width) * outlet / (outlets_ - 1) : margin;
            if (outlet < value_outlets) {
                patch_.connect(object, outlet, patch_.number(x, y_, number_digits), 0);
                x += number_width + box_gap;
                patch_.connect(object, outlet, patch_.object(x, y_, "print outlet" + std::to_string(outlet)), 0);
            } else {
                patch_.connect(object, outlet, patch_.object(x, y_, "print attribute"), 0);
            }
            widen(x + box_width("print attribute"));
        }
        y_ += box_row + 20;
    }

    static std::string port_name(const char* kind, int port, int count) {
        const std::string side = count > 1 && port == 0 ? " (left)" : count > 1 && port == count - 1 ? " (right)" : "";
        return kind + std::string{" "} + std::to_string(port) + side + ": ";
    }

    std::string attribute_line(attribute_base& attribute) const {
        const std::string name = attribute.name.text();
        const attribute_values values = values_of(attribute);
        std::string line = '@' + name + " (" + attribute.title.text() + "): " + values.described + '.';
        if (!values.initial.empty())
            line += " Default " + values.initial + '.';
        // A name that is not one word of Pd is reached by no message.
        if (is_plain_pd_word(name) && attribute.readonly)
            line += " Read only: get " + name + '.';
        else if (is_plain_pd_word(name) && !values.example.empty())
            line += " Set it in the box, [" + class_name_ + " @" + name + ' ' + values.example +
                    "], or by the message " + name + ' ' + values.example + ", read it with get " + name + '.';
        return line + ' ' + described(attribute.description);
    }

    void reference() {
        for (attribute_base* attribute : attributes_)
            comment(attribute_line(*attribute));
        for (const auto& [key, message] : prototype_.messages) {
            if (message->type == message_type::direct_call)
                continue;
            const std::string description = described(message->description);
            if (key == "float" || key == "int")
                comment("A number: " + description);
            else if (key == "list")
                comment("A list: " + description);
            else if (key == "anything")
                comment("Any other message: " + description);
            else
                comment(key + ": " + description);
        }
        const int inlets = static_cast<int>(prototype_.inlets.size());
        for (int inlet = 0; inlet < inlets; ++inlet)
            comment(port_name("Inlet", inlet, inlets) + described(prototype_.inlets[inlet]->description));
        const int value_outlets = static_cast<int>(prototype_.outlets.size());
        for (int outlet = 0; outlet < value_outlets; ++outlet)
            comment(port_name("Outlet", outlet, outlets_) + described(prototype_.outlets[outlet]->description));
        if (outlets_ > value_outlets)
            comment(port_name("Outlet", value_outlets, outlets_) +
                    "an attribute's name and value, in answer to get and the name.");
    }

    const object_base& prototype_;
    const std::string& class_name_;
    const refpage_class_texts& texts_;
    std::vector<attribute_base*> attributes_;
    int inlets_;
    int outlets_;

    pd_patch patch_;
    int y_ = margin;
    int right_ = 0;
    std::vector<pd_patch::box> into_object_; // cabled from their outlet 0 to the left inlet
};

} // namespace

std::string help_patch_text(const object_base& prototype, const std::string& class_name,
                            const refpage_class_texts& texts) {
    return help_writer{prototype, class_name, texts}.text();
}

void write_help_patch(const object_base& prototype, const std::string& file, const std::string& class_name,
                      const refpage_class_texts& texts) {
    const std::string text = help_patch_text(prototype, class_name, texts);
    std::ofstream out{file, std::ios::binary | std::ios::trunc};
    if (out)
        out << text << std::flush;
    if (!out)
        throw std::runtime_error("cannot write the help patch " + file);
}

} // namespace qnw::kelm
