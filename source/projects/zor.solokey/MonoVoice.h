#pragma once

// The monophonic voice: the held notes, the two settings and what the voice last sent. It picks
// the held note that should sound and decides the note-on and note-off values that hand over
// to it.
//
// Any binding owns one: the plug-in object stores its attributes into the settings, feeds it
// note events and `clear`, and sends each resulting transition through its outlets; a test or a
// benchmark sends them into sinks of its own.
//
// Threads. A note event or a clear is one critical section under `store_mutex`: update the
// store, select, decide the transition (Transition.h) and update `sounding` and
// `last_played`; one uncontended lock and unlock per event. The lock is released before
// anything is sent, since a send runs downstream code that may call straight back into the
// owner and the mutex is not recursive. So every selection sees the store it was made from and
// the voice state always matches what was decided. The settings are atomics read once per
// decision; a change made while a transition is being sent takes effect with the next event.
// Two threads' transitions are sent without a lock and may interleave at the outlets; each
// thread's own values keep their order.

#include "MidiNoteStore.h"
#include "Transition.h"
#include "VoiceModes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zor {

class MonoVoice {
public:
    MidiNoteStore note_store;                      // under store_mutex
    std::atomic<std::int32_t> legato_setting{0};   // any value
    std::atomic<std::int32_t> priority_setting{0}; // any value
    std::mutex store_mutex;
    bool sounding = false;        // under store_mutex: a note-on was sent, its note-off not yet
    MidiNote last_played{-1, -1}; // under store_mutex: the latest note-on sent; never reset

    // One note event, start to decision. Send the result with the lock released.
    Transition noteEvent(const MidiNote& event) {
        const std::lock_guard<std::mutex> lock{store_mutex};
        note_store.updateNote(event);
        return playNote();
    }

    // Forgets every held note and releases the sounding one. Send the result with the lock
    // released.
    Transition clear() {
        const std::lock_guard<std::mutex> lock{store_mutex};
        note_store.clear();
        return releaseNote();
    }

    // The selection after the store changed. Call with the lock held.
    Transition playNote() noexcept {
        // One transition, returned from every path, is built in the caller's place.
        Transition transition;
        if (note_store.empty())
            release(transition);
        else
            select(transition);
        return transition;
    }

    // The release step: the note-off of the sounding note, if one sounds. Call with the lock held.
    Transition releaseNote() noexcept {
        Transition transition;
        release(transition);
        return transition;
    }

private:
    void release(Transition& transition) noexcept {
        if (sounding) {
            transition.endFirst(last_played.note);
            sounding = false;
        }
    }

    void select(Transition& transition) noexcept {
        // Read field by field: a note-on has just stored the entry it may choose in two halves,
        // and one wide load of both would wait until they reach the cache.
        const MidiNote& chosen = candidateByPriority();
        const MidiNote candidate{chosen.note, chosen.velocity};
        // Only the note that sounds can be sounding already: with nothing sounding, every
        // candidate is played, also the very note and velocity last sent (a repeated note).
        if (sounding && candidate == last_played)
            return;

        const std::int32_t legato_mode = legato_setting;
        // A note cannot overlap itself: its note-off would end the note that has just started.
        const bool restrikes_sounding_note = sounding && candidate.note == last_played.note;
        if (is(legato_mode, legato::none) || (is(legato_mode, legato::overlap) && restrikes_sounding_note)) {
            if (sounding)
                transition.endFirst(last_played.note);
            transition.start(candidate.note, candidate.velocity);
        } else if (is(legato_mode, legato::overlap)) {
            transition.start(candidate.note, candidate.velocity);
            if (sounding)
                transition.endAfter(last_played.note);
        } else if (is(legato_mode, legato::orvel_novelocity)) {
            // Entries are counted, not note numbers: a held note struck again makes two.
            if (note_store.size() == 1)
                transition.velocity(candidate.velocity);
            transition.note(candidate.note);
        } else {
            return; // an unknown mode sends nothing and keeps the voice as it is
        }
        last_played = candidate;
        sounding = true;
    }

    // The candidate by priority: latest for last note, lowest for low note, highest for anything
    // else. The store is not empty.
    const MidiNote& candidateByPriority() const noexcept {
        const std::int32_t priority_mode = priority_setting;
        if (is(priority_mode, priority::last_note))
            return note_store.latest();
        if (is(priority_mode, priority::low_note))
            return note_store.lowest();
        return note_store.highest();
    }
};

} // namespace zor
