/*
 * Makes the boxes of a chain in order and decides what each one's place in it is. For each written
 * box, make_chain() calls the maker while a watch listens for console errors, then kind_of()
 * compares the inlets and outlets with the position and the marker. The first box that fails ends
 * the work with a box_error that says where it stands. Boxes are not connected here.
 */
#include "chain/chain_boxes.h"

#include "chain/host_watch.h"

#include "orvel_host/console.h"

#include <exception>
#include <new>
#include <optional>
#include <string>

namespace orvel_runner {

namespace {

// While a box is made: the first error the host shows is kept, other lines go on as they would.
struct watched_making {
    // Must stay declared before `watch`, whose callback writes to it: members are constructed in
    // this order and destroyed in reverse.
    std::optional<std::string> error;
    host_watch watch{nullptr, [this](const orvel_host::console_line& line) {
                         if (line.kind != orvel_host::console_line::kind::error)
                             watch.pass_on(line);
                         else if (!error)
                             error = line.text;
                     }};
};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this, text of blanks alone would make substr() throw std::out_of_range.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string ports_text(long count, const char* port) {
    return std::to_string(count) + ' ' + port + (count == 1 ? "" : "s");
}

// The kind of stage the box is, by its shape and its text; nothing when it fits no place.
std::optional<stage_kind> kind_of(orvel_host::t_object* box, const written_box& written, bool first) {
    const long inlets = orvel_host::inlet_count(box);
    const long outlets = orvel_host::outlet_count(box);
    const bool note_shaped = inlets == 2 && outlets == 2;
    // A two-by-two box can only play notes, so a marker on it is refused; a first box of another
    // shape is refused as well, even one that would do later on.
    if (first || note_shaped)
        return note_shaped && !written.note_numbers ? std::optional(stage_kind::notes) : std::nullopt;
    if (inlets == 1 && outlets == 1)
        return written.note_numbers ? stage_kind::note_numbers : stage_kind::velocities;
    return std::nullopt;
}

// Called once kind_of() has found no place; the cases follow the same order, so the message names
// the rule that was broken.
std::string shape_error(orvel_host::t_object* box, const written_box& written, bool first) {
    const std::string shape = written.class_name + " has " + ports_text(orvel_host::inlet_count(box), "inlet") +
                              " and " + ports_text(orvel_host::outlet_count(box), "outlet");
    if (first)
        return shape + ": the first box plays the notes, which takes two inlets and two outlets (note number and "
                       "velocity), as zor.solokey has";
    if (written.note_numbers)
        return shape + ": " + note_numbers_marker +
               " marks a box of one inlet and one outlet, which then gets note "
               "numbers";
    return shape +
           ": a later box of a chain has one inlet and one outlet (it gets velocities, or note numbers "
           "when written " +
           note_numbers_marker + "CLASS) or two of each (it gets the notes as the box before it sends them)";
}

} // namespace

chain_links make_chain(const box_text& text, const box_maker& make) {
    chain_links links;
    for (std::size_t position = 0; position < text.boxes.size(); ++position) {
        const written_box& written = text.boxes[position];
        // The position is given just for chains of several boxes and counts from 1: position 1
        // reads as "box 2".
        const auto refuse = [&](const std::string& reason) {
            std::string where = "--box \"" + text.text + "\": ";
            if (text.boxes.size() > 1)
                where += "box " + std::to_string(position + 1) + ", \"" + trimmed(written.text) + "\": ";
            throw box_error(where + reason);
        };
        orvel_host::t_object* box = nullptr;
        std::optional<std::string> error;
        {
            watched_making making;
            try {
                box = make(written, position);
            } catch (const std::bad_alloc&) {
                throw; // not the box's fault
            } catch (const std::exception& e) {
                // An error already shown on the console wins over the exception's text.
                making.error = making.error.value_or(e.what());
            }
            // Copied out because `making` ends with this block, and the watch with it, before the
            // result is judged.
            error = making.error;
        }
        // An error refuses the box even when the maker returned one; a null box without an error
        // gets the general message below.
        if (error)
            refuse(*error);
        if (!box)
            refuse("cannot make it");
        const std::optional<stage_kind> kind = kind_of(box, written, position == 0);
        if (!kind)
            refuse(shape_error(box, written, position == 0));
        // Links are added in text order, so links[i] belongs to text.boxes[i].
        links.push_back({box, *kind});
    }
    return links;
}

// A plain maker for make_chain(): the position makes no difference to it, and new_box() gets its
// own copy of the arguments.
orvel_host::t_object* new_box_of(const written_box& box, std::size_t) {
    return orvel_host::new_box(box.class_name, box.args);
}

} // namespace orvel_runner
