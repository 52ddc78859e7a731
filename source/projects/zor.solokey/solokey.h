#pragma once

// zor.solokey: the keyboard of a classic monosynth as an object.
//
// Note numbers arrive on the left inlet and velocities on the right; the held notes pass
// through the note store under `store_mutex`, the voice picks the note that sounds by
// `priority` and hands over to it by `legatomode`, and the transition goes out velocity first,
// note second, with the mutex released (see MonoVoice.h).
//
// The class reads like a table: the note engine's fields, then ports, attributes and messages in
// declaration order, which is also inlet and outlet order.

#include "MonoVoice.h"

#include "kelm/kelm.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zor {

inline const std::vector<std::string> legato_range{"None", "Overlap", "Orvel-NoVelocity"};
inline const std::vector<std::string> priority_range{"Last Note", "Low Note", "High Note"};

using namespace qnw::kelm;

class solokey : public object<solokey> {
public:
    static constexpr const char* class_description =
        "MIDI monophonic controller. Emulates the monophonic keyboard controls of a classic monosynth.";
    static constexpr const char* class_tags = "tessel, MIDI";
    static constexpr const char* class_author = "Quillonworks";
    static constexpr const char* class_related = "notesource, notesink, notepair, zor.polykey";

    // The note engine's fields come first: the attribute setters store the defaults into the
    // two settings while the attributes are built, so the settings must exist by then.
    MidiNoteStore note_store;
    std::atomic<std::int32_t> legato_setting{0};
    std::atomic<std::int32_t> priority_setting{0};
    std::mutex store_mutex;
    // The velocity the next note takes. A value on its own, ordered against nothing else, so it
    // is stored and read relaxed, without the fence a sequentially consistent store costs.
    std::atomic<std::int32_t> current_velocity{0};
    bool sounding = false;        // under store_mutex
    MidiNote last_played{-1, -1}; // under store_mutex

    inlet<> note_inlet{this, "MIDI note, commands", ""};
    inlet<> velocity_inlet{this, "MIDI velocity", ""};
    outlet<> note_outlet{this, "MIDI note output", "", 1};
    outlet<> velocity_outlet{this, "MIDI velocity output", "", 1};

    attribute<legato, threadsafe::no> legatomode{
        this, "legatomode", legato::none, title{"Legato Mode"},
        description{"Determines how notes are overlapped. Mode 0 is no overlap, Mode 1 is a forced (minimal) "
                    "overlap.             Mode 2 is a Orvel-specific mode, where only the last released note "
                    "produces a note-off."},
        setter{[this](const atoms& args) {
            legato_setting = to_int32(args.front());
            return args;
        }},
        legato_range};

    attribute<priority, threadsafe::no> prioritymode{
        this, "priority", priority::last_note, title{"Priority Mode"},
        description{"Determines which note takes precedence. Priority 0 is last-note priority. Priority 1 is     "
                    "        low note priority, while Priority 2 is high note priority."},
        setter{[this](const atoms& args) {
            priority_setting = to_int32(args.front());
            return args;
        }},
        priority_range};

    message<> number_message{
        this, "number",
        description{"MIDI data input. The second inlet inputs the velocity value, and the first inlet accepts the "
                    "note value and stores the note."},
        [this](const atoms& args) -> atoms {
            if (args.empty()) // only a direct call can send none
                return {};
            const std::int32_t value = to_int32(args.front());
            if (qnw::orvel::proxy_getinlet(host_handle()) != 0) {
                current_velocity.store(value, std::memory_order_relaxed);
            } else {
                const MidiNote event{value, current_velocity.load(std::memory_order_relaxed)};
                noteEvent(*this, event).sendTo(velocity_outlet, note_outlet);
            }
            return {};
        }};

    message<> list{this, "list", description{"Provide both note number and velocity in a single message."},
                   [this](const atoms& args) -> atoms {
                       if (args.size() != 2) {
                           cerr << "list size must be 2" << endl;
                           return {};
                       }
                       const std::int32_t note = to_int32(args[0]);
                       current_velocity.store(to_int32(args[1]), std::memory_order_relaxed);
                       number_message(atom{note});
                       return {};
                   }};

    message<> clear{this, "clear", description{"Clear all notes stored in the play buffer."},
                    [this](const atoms&) -> atoms {
                        clearNotes(*this).sendTo(velocity_outlet, note_outlet);
                        return {};
                    }};
};

} // namespace zor
