// Plays short note sequences through the note engine, once per priority and legato mode, and
// prints what each outlet receives.

#include "MonoVoice.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using zor::MidiNote;

// Adds "name value" to a line that it does not own and that must outlive it. Both outlets of a run
// share one line, so the text shows the order of sends across them, not just within each.
struct PrintingOutlet {
    const char* name;
    std::string* line;
    void send(std::int32_t value) {
        if (!line->empty())
            *line += ", ";
        *line += name;
        *line += ' ';
        *line += std::to_string(value);
    }
};

// legato and priority also index the name tables below, so each must be 0, 1 or 2.
struct Scenario {
    const char* title;
    std::int32_t legato;
    std::int32_t priority;
    std::vector<MidiNote> events;
};

// Position is the setting's value, so the order here must follow the engine's numbering.
const char* const legato_names[] = {"None", "Overlap", "Orvel-NoVelocity"};
const char* const priority_names[] = {"Last Note", "Low Note", "High Note"};

// Velocity 0 marks a release: {60, 100} reads "on 60/100" and {60, 0} reads "off 60".
std::string describe(const MidiNote& event) {
    return event.velocity > 0 ? "on " + std::to_string(event.note) + "/" + std::to_string(event.velocity)
                              : "off " + std::to_string(event.note);
}

void play(const Scenario& scenario) {
    std::printf("%s: legato %d (%s), priority %d (%s)\n", scenario.title, scenario.legato,
                legato_names[scenario.legato], scenario.priority, priority_names[scenario.priority]);
    // A new voice for each scenario, so no held note or setting carries over from the one before.
    zor::MonoVoice voice;
    voice.legato_setting = scenario.legato;
    voice.priority_setting = scenario.priority;
    std::string line;
    PrintingOutlet velocity_outlet{"velocity", &line};
    PrintingOutlet note_outlet{"note", &line};
    for (const MidiNote& event : scenario.events) {
        zor::noteEvent(voice, event).sendTo(velocity_outlet, note_outlet);
        std::printf("  %-10s -> %s\n", describe(event).c_str(), line.empty() ? "(nothing)" : line.c_str());
        // Emptied after each event, so a printed line holds that event's sends alone and an event
        // that sends nothing shows as "(nothing)".
        line.clear();
    }
    std::printf("\n");
}

} // namespace

int main() {
    const std::vector<MidiNote> two_notes = {{60, 100}, {64, 90}, {64, 0}, {60, 0}};
    const std::vector<MidiNote> three_notes = {{60, 100}, {64, 90}, {62, 80}, {62, 0}, {64, 0}, {60, 0}};
    const std::vector<MidiNote> priorities = {{60, 100}, {64, 90}, {62, 80}, {60, 0}, {64, 0}, {62, 0}};
    const std::vector<MidiNote> press_again = {{60, 100}, {60, 0}, {60, 100}, {64, 100}, {64, 0}, {60, 0}};
    // Two presses of one note followed by two releases, which shows what the second of each sends.
    const std::vector<MidiNote> held_again = {{60, 100}, {60, 80}, {60, 0}, {60, 0}};

    std::vector<Scenario> scenarios;
    for (std::int32_t legato = 0; legato < 3; ++legato)
        scenarios.push_back({"Two notes", legato, 0, two_notes});
    for (std::int32_t legato = 0; legato < 3; ++legato)
        scenarios.push_back({"Three held notes", legato, 0, three_notes});
    // Runs the three priorities under legato 0 and 2 only, six scenarios of the 21 in all.
    for (const std::int32_t legato : {0, 2})
        for (std::int32_t priority = 0; priority < 3; ++priority)
            scenarios.push_back({"Priorities", legato, priority, priorities});
    for (std::int32_t legato = 0; legato < 3; ++legato)
        scenarios.push_back({"Pressing again after release", legato, 0, press_again});
    for (const std::int32_t priority : {0, 1})
        for (std::int32_t legato = 0; legato < 3; ++legato)
            scenarios.push_back({"A held note pressed again", legato, priority, held_again});

    // Scenarios print in the order they were added, so moving a block above reorders the output.
    for (const Scenario& scenario : scenarios)
        play(scenario);
    return 0;
}
