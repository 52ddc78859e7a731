/*
 * Translates a runner script into a Pd patch and translates what that patch printed back into
 * transcript lines. The constructor parses and checks the script once, filling lists of boxes,
 * cords, setup lines, play lines and Pd messages; the const methods build their results from those
 * lists. A box's position in boxes_ goes into its receiver and print names, which patch() writes
 * and pd_transcript() parses back, so the name formats on both sides must change together. Printed
 * output therefore has to be read by the object that wrote the patch.
 */
#include "pd_script.h"

#include "pd_classes.h"
#include "transcript.h"

#include "script/atom_text.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <variant>

namespace zor::testing {
namespace {

using orvel_runner::script_error;

// A symbol as a Pd file writes it: its separators and dollar signs escaped.
std::string pd_symbol(const std::string& name) {
    // An unescaped separator would end the record or message early: a,b is written a\,b.
    std::string text;
    for (const char c : name) {
        if (c == ';' || c == ',' || c == '$' || c == '\\')
            text += '\\';
        text += c;
    }
    return text;
}

// Both number types go through one path, since Pd has a single number type, and a value that
// changes on the way to float and back is refused. The integer 16777217 becomes 16777216 as a
// float, so it throws. The finite check comes first to keep infinities and NaN out of the patch.
std::string pd_atom(const orvel_host::t_atom& a) {
    switch (a.a_type) {
    case qnw::orvel::atomtype_long:
    case qnw::orvel::atomtype_float: {
        const double value = a.a_type == qnw::orvel::atomtype_long ? static_cast<double>(a.a_w.w_long)
                                                                   : static_cast<double>(a.a_w.w_float);
        if (!std::isfinite(value) || static_cast<double>(static_cast<float>(value)) != value)
            throw script_error(orvel_runner::atom_text(a) + ": Pd's 32-bit float cannot hold it exactly");
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", value); // enough digits for any float
        return text;
    }
    case qnw::orvel::atomtype_sym:
        return pd_symbol(a.a_w.w_sym->s_name);
    default:
        throw script_error(orvel_runner::atom_text(a) + ": no atom of a Pd message");
    }
}

// Each atom brings its own leading space, so the result can follow a class name, a selector or a
// bare receiver directly, and an empty list adds nothing.
std::string pd_atoms(const std::vector<orvel_host::t_atom>& atoms) {
    std::string text;
    for (const orvel_host::t_atom& a : atoms)
        text += ' ' + pd_atom(a);
    return text;
}

// The message box and the [r] objects both take their names from here, so a message reaches its
// inlet only while the two agree.
std::string receiver(std::size_t box, long inlet) {
    return "zor_in_" + std::to_string(box) + "_" + std::to_string(inlet);
}
std::string outlet_print(std::size_t box, long outlet) {
    return "zor_out_" + std::to_string(box) + "_" + std::to_string(outlet);
}
std::string attribute_print(std::size_t box) {
    return "zor_attr_" + std::to_string(box);
}

// The objects of a patch, numbered as Pd numbers them for connections: in the order they are
// written.
class patch_writer {
public:
    // Returns the number the object gets in the file, counted from 0, for use in connect().
    std::size_t add(int x, int y, const std::string& kind, const std::string& text) {
        text_ += "#X " + kind + " " + std::to_string(x) + " " + std::to_string(y) + " " + text + ";\n";
        return count_++;
    }
    void connect(std::size_t from, long outlet, std::size_t to, long inlet) {
        connections_ += "#X connect " + std::to_string(from) + " " + std::to_string(outlet) + " " + std::to_string(to) +
                        " " + std::to_string(inlet) + ";\n";
    }
    // Connections are kept apart and written last, because Pd resolves their numbers against
    // objects that already exist. Callers may therefore mix add() and connect() freely.
    std::string text() const { return "#N canvas 0 50 900 600 12;\n" + text_ + connections_; }

private:
    std::string text_;
    std::string connections_;
    std::size_t count_ = 0;
};

} // namespace

pd_script::pd_script(const std::string& text) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before anything can skip the line, so reported numbers match the script even
        // after lines that hold no command.
        ++number;
        const auto where = [&](const std::string& what) { return "line " + std::to_string(number) + ": " + what; };
        std::optional<orvel_runner::command> command;
        try {
            command = orvel_runner::read_command(line);
        } catch (const script_error& e) {
            throw script_error(where(e.what()));
        }
        if (!command)
            continue;
        if (const auto* made = std::get_if<orvel_runner::new_command>(&*command)) {
            const auto shape = played_classes.find(made->class_name);
            if (shape == played_classes.end())
                throw script_error(where("no shape known for the class " + made->class_name));
            pd_atoms(made->args); // refuses what Pd cannot hold
            boxes_.push_back(box{*made, shape->second.inlets, shape->second.outlets});
            setup_lines_.push_back(line);
        } else if (const auto* cord = std::get_if<orvel_runner::connect_command>(&*command)) {
            if (!play_lines_.empty())
                throw script_error(where("a cord after a message: a patch makes its cords before it plays"));
            const box& from = boxes_.at(box_index(cord->from));
            const box& to = boxes_.at(box_index(cord->to));
            // The outlet count leaves out the attribute outlet, so a cord from it is refused:
            // zor.solokey has outlets 0 and 1 here, and 2 throws.
            if (cord->outlet < 0 || cord->outlet >= from.outlets || cord->inlet < 0 || cord->inlet >= to.inlets)
                throw script_error(where("no such outlet or inlet"));
            cords_.push_back(*cord);
            setup_lines_.push_back(line);
        } else if (const auto* sent = std::get_if<orvel_runner::send_command>(&*command)) {
            const std::size_t index = box_index(sent->box);
            if (sent->inlet < 0 || sent->inlet >= boxes_[index].inlets)
                throw script_error(where("no such inlet"));
            // A plain number goes to Pd without its selector. With k as the first box, "send k 0
            // int 64" becomes "zor_in_0_0 64", while "send k 0 list 60 100" becomes "zor_in_0_0
            // list 60 100".
            const bool number_message = sent->selector == "int" || sent->selector == "float";
            pd_messages_.push_back(receiver(index, sent->inlet) +
                                   (number_message ? "" : " " + pd_symbol(sent->selector)) + pd_atoms(sent->args));
            play_lines_.push_back(line);
        } else if (const auto* read = std::get_if<orvel_runner::get_command>(&*command)) {
            pd_messages_.push_back(receiver(box_index(read->box), 0) + " get " + pd_symbol(read->attribute));
            play_lines_.push_back(line);
        } else {
            throw script_error(where("a patch has no counterpart for this line"));
        }
    }
}

// While the constructor runs, boxes_ holds just the boxes read so far, so a line that names a box
// before its "new" throws here.
std::size_t pd_script::box_index(const std::string& name) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i].made.box == name)
            return i;
    throw script_error("no box " + name);
}

// Setup lines come first even where the script mixes them: new a, send a, new b is played as new
// a, new b, send a.
std::string pd_script::runner_text() const {
    std::string text;
    for (const auto* lines : {&setup_lines_, &play_lines_})
        for (const std::string& line : *lines)
            text += line + '\n';
    return text;
}

std::string pd_script::patch() const {
    patch_writer patch;
    const std::size_t loadbang = patch.add(10, 10, "obj", "loadbang");
    std::string messages;
    // In a message box, an escaped semicolon makes the next word the receiver of what follows. The
    // quit stands last so that Pd has handled the earlier messages before it exits.
    for (const std::string& message : pd_messages_)
        messages += "\\; " + message + " ";
    const std::size_t player = patch.add(10, 40, "msg", messages + "\\; pd quit");
    patch.connect(loadbang, 0, player, 0);

    std::vector<std::size_t> objects;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const box& b = boxes_[i];
        const int x = 10 + 260 * static_cast<int>(i);
        objects.push_back(patch.add(x, 140, "obj", pd_symbol(b.made.class_name) + pd_atoms(b.made.args)));
        for (long inlet = 0; inlet < b.inlets; ++inlet)
            patch.connect(patch.add(x + 90 * static_cast<int>(inlet), 100, "obj", "r " + receiver(i, inlet)), 0,
                          objects[i], inlet);
        // The object's own outlets are numbered from 0, so their count is the index of the
        // attribute outlet.
        patch.connect(objects[i], b.outlets, patch.add(x + 90 * b.outlets, 260, "obj", "print " + attribute_print(i)),
                      0);
    }
    // A second pass, because a cord may lead to a box further on, whose object number is known
    // only once the first pass has filled objects.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const int x = 10 + 260 * static_cast<int>(i);
        for (long outlet = 0; outlet < boxes_[i].outlets; ++outlet) {
            std::vector<const orvel_runner::connect_command*> cords;
            for (const auto& cord : cords_)
                if (cord.from == boxes_[i].made.box && cord.outlet == outlet)
                    cords.push_back(&cord);
            const int column = x + 90 * static_cast<int>(outlet);
            const std::size_t print = patch.add(column, 260, "obj", "print " + outlet_print(i, outlet));
            if (cords.empty()) {
                patch.connect(objects[i], outlet, print, 0);
                continue;
            }
            // A trigger sends right to left: the print first, then the cords in their order.
            std::string kinds;
            // One outlet more than there are cords, the extra one for the print. Two cords give "t
            // a a a": the print hangs on outlet 2, the first cord on 1 and the second on 0.
            for (std::size_t k = 0; k <= cords.size(); ++k)
                kinds += " a";
            const std::size_t trigger = patch.add(column, 200, "obj", "t" + kinds);
            patch.connect(objects[i], outlet, trigger, 0);
            patch.connect(trigger, static_cast<long>(cords.size()), print, 0);
            for (std::size_t k = 0; k < cords.size(); ++k)
                patch.connect(trigger, static_cast<long>(cords.size() - 1 - k), objects[box_index(cords[k]->to)],
                              cords[k]->inlet);
        }
    }
    return patch.text();
}

std::vector<std::string> pd_script::pd_transcript(const std::string& printed) const {
    // Qualified because the member of the same name hides the free function.
    return zor::testing::pd_transcript(
        printed, [this](const std::string& name, const std::string& value) -> std::optional<std::string> {
            std::size_t box = 0;
            long outlet = 0;
            char rest = 0;
            // The trailing %c catches leftover text: a name with anything after the outlet number
            // yields 3 conversions instead of 2 and is not taken. The bounds check keeps a foreign
            // index out of boxes_.
            if (std::sscanf(name.c_str(), "zor_out_%zu_%ld%c", &box, &outlet, &rest) == 2 && box < boxes_.size())
                return pd_numbers("out " + boxes_[box].made.box + " " + std::to_string(outlet) + " " + value);
            if (std::sscanf(name.c_str(), "zor_attr_%zu%c", &box, &rest) == 1 && box < boxes_.size())
                return pd_numbers("attr " + boxes_[box].made.box + " " + value);
            return std::nullopt;
        });
}

} // namespace zor::testing
