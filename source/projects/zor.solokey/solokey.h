#pragma once

// zor.solokey: the keyboard of a classic monosynth as an object.
//
// Note numbers arrive on the left inlet and velocities on the right; each note event goes to the
// voice, which keeps the held notes, picks the note that sounds by `priority` and hands over to
// it by `legatomode`; the transition goes out velocity first, note second, with the voice's
// mutex released (see MonoVoice.h).
//
// The class reads like a table: the voice, then ports, attributes and messages in declaration
// order, which is also inlet and outlet order.

#include "MonoVoice.h"
#include "SettingTexts.h"

#include "kelm/kelm.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zor {

namespace kelm = qnw::kelm;

// The titles of a setting's values, as an attribute's range.
inline std::vector<std::string> range_of(const SettingText& text) {
    return {text.value_titles.begin(), text.value_titles.end()};
}

class solokey : public kelm::object<solokey> {
public:
    static constexpr const char* class_description = voice_description;
    static constexpr const char* class_tags = "tessel, MIDI";
    static constexpr const char* class_author = "Quillonworks";
    static constexpr const char* class_related = "notesource, notesink, notepair, zor.polykey";

    // The voice comes first: the attribute setters store the defaults into its two settings
    // while the attributes are built, so the settings must exist by then.
    MonoVoice voice;
    // The velocity the next note takes. A value on its own, ordered against nothing else, so it
    // is stored and read relaxed, without the fence a sequentially consistent store costs.
    std::atomic<std::int32_t> current_velocity{0};

    kelm::inlet<> note_inlet{this, "MIDI note, commands", ""};
    kelm::inlet<> velocity_inlet{this, "MIDI velocity", ""};
    kelm::outlet<> note_outlet{this, "MIDI note output", "", 1};
    kelm::outlet<> velocity_outlet{this, "MIDI velocity output", "", 1};

    kelm::attribute<legato, kelm::threadsafe::no> legatomode{
        this,
        legato_text.name,
        legato::none,
        kelm::title{legato_text.title},
        kelm::description{"Determines how notes are overlapped. Mode 0 is no overlap, Mode 1 is a forced (minimal) "
                          "overlap.             Mode 2 is a Orvel-specific mode, where only the last released note "
                          "produces a note-off."},
        kelm::setter{[this](const kelm::atoms& args) {
            voice.legato_setting = kelm::to_int32(args.front());
            return args;
        }},
        range_of(legato_text)};

    kelm::attribute<priority, kelm::threadsafe::no> prioritymode{
        this,
        priority_text.name,
        priority::last_note,
        kelm::title{priority_text.title},
        kelm::description{"Determines which note takes precedence. Priority 0 is last-note priority. Priority 1 is     "
                          "        low note priority, while Priority 2 is high note priority."},
        kelm::setter{[this](const kelm::atoms& args) {
            voice.priority_setting = kelm::to_int32(args.front());
            return args;
        }},
        range_of(priority_text)};

    kelm::message<> number_message{
        this, "number",
        kelm::description{"MIDI data input. The second inlet inputs the velocity value, and the first inlet accepts "
                          "the note value and stores the note."},
        [this](const kelm::atoms& args) -> kelm::atoms {
            if (args.empty()) // only a direct call can send none
                return {};
            const std::int32_t value = kelm::to_int32(args.front());
            if (qnw::orvel::proxy_getinlet(host_handle()) != 0) {
                current_velocity.store(value, std::memory_order_relaxed);
            } else {
                const MidiNote event{value, current_velocity.load(std::memory_order_relaxed)};
                voice.noteEvent(event).sendTo(velocity_outlet, note_outlet);
            }
            return {};
        }};

    kelm::message<> list{this, "list", kelm::description{"Provide both note number and velocity in a single message."},
                         [this](const kelm::atoms& args) -> kelm::atoms {
                             if (args.size() != 2) {
                                 cerr << "list size must be 2" << kelm::endl;
                                 return {};
                             }
                             const std::int32_t note = kelm::to_int32(args[0]);
                             current_velocity.store(kelm::to_int32(args[1]), std::memory_order_relaxed);
                             number_message(kelm::atom{note});
                             return {};
                         }};

    kelm::message<> clear{this, "clear", kelm::description{"Clear all notes stored in the play buffer."},
                          [this](const kelm::atoms&) -> kelm::atoms {
                              voice.clear().sendTo(velocity_outlet, note_outlet);
                              return {};
                          }};
};

} // namespace zor
