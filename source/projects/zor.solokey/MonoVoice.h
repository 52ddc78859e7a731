#pragma once

// The monophonic voice: picks the held note that should sound and decides the note-on and
// note-off values that hand over to it.
//
// The functions work on any owner that carries the voice's fields under these names:
//   note_store        MidiNoteStore   the held notes
//   legato_setting    int32 (atomic)  legato mode, any value
//   priority_setting  int32 (atomic)  priority mode, any value
//   store_mutex       mutex           serialises every change of the fields below
//   sounding          bool            a note-on was sent and its note-off not yet
//   last_played       MidiNote        the note most recently sent as a note-on; never reset
// The plug-in object is such an owner; `MonoVoice` below is the bare one, for use without a
// host.
//
// Threads. A note event or a clear is one critical section under `store_mutex`: update the
// store, select, decide the transition into a fixed buffer and update `sounding` and
// `last_played`. The lock is released before anything is sent, since a send runs downstream
// code that may call straight back into the owner and the mutex is not recursive. So every
// selection sees the store it was made from and the voice state always matches what was
// decided. The settings are atomics read once per decision; a change made while a transition is
// being sent takes effect with the next event. Two threads' transitions are sent without a lock
// and may interleave at the outlets; each thread's own values keep their order.

#include "MidiNoteStore.h"
#include "Transition.h"
#include "VoiceModes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zor {

// The candidate by priority: lowest for low note, latest for last note, highest for anything
// else. The store must not be empty.
inline const MidiNote& selectCandidate(const MidiNoteStore& store, std::int32_t priority_setting) noexcept {
    if (is(priority_setting, priority::low_note))
        return store.lowest();
    if (is(priority_setting, priority::last_note))
        return store.latest();
    return store.highest();
}

// The release step: the note-off of the sounding note, if one sounds. Call with the lock held.
template <class Voice>
Transition releaseNote(Voice& voice) noexcept {
    Transition transition;
    if (voice.sounding) {
        transition.noteOff(voice.last_played.note);
        voice.sounding = false;
    }
    return transition;
}

// Selection after the store changed. Call with the lock held.
template <class Voice>
Transition playNote(Voice& voice) noexcept {
    const MidiNoteStore& store = voice.note_store;
    if (store.empty())
        return releaseNote(voice);

    const MidiNote candidate = selectCandidate(store, voice.priority_setting);
    // Only the note that sounds can be sounding already: with nothing sounding, every candidate
    // is played, also the very note and velocity last sent (a repeated note).
    if (voice.sounding && candidate == voice.last_played)
        return {};

    const std::int32_t legato_setting = voice.legato_setting;
    // A note cannot overlap itself: its note-off would end the note that has just started.
    const bool restrikes_sounding_note = voice.sounding && candidate.note == voice.last_played.note;
    Transition transition;
    if (is(legato_setting, legato::none) || (is(legato_setting, legato::overlap) && restrikes_sounding_note)) {
        if (voice.sounding)
            transition.noteOff(voice.last_played.note);
        transition.noteOn(candidate.note, candidate.velocity);
    } else if (is(legato_setting, legato::overlap)) {
        transition.noteOn(candidate.note, candidate.velocity);
        if (voice.sounding)
            transition.noteOff(voice.last_played.note);
    } else if (is(legato_setting, legato::orvel_novelocity)) {
        // Entries are counted, not note numbers: a held note struck again makes two.
        if (store.size() == 1)
            transition.velocity(candidate.velocity);
        transition.note(candidate.note);
    } else {
        return transition; // an unknown mode sends nothing and keeps the voice as it is
    }
    voice.last_played = candidate;
    voice.sounding = true;
    return transition;
}

// One note event, start to decision. Send the result with the lock released.
template <class Voice>
Transition noteEvent(Voice& voice, const MidiNote& event) {
    std::lock_guard<decltype(voice.store_mutex)> lock{voice.store_mutex};
    voice.note_store.updateNote(event);
    return playNote(voice);
}

// Forgets every held note and releases the sounding one. Send the result with the lock released.
template <class Voice>
Transition clearNotes(Voice& voice) {
    std::lock_guard<decltype(voice.store_mutex)> lock{voice.store_mutex};
    voice.note_store.clear();
    return releaseNote(voice);
}

struct MonoVoice {
    MidiNoteStore note_store;
    std::atomic<std::int32_t> legato_setting{0};
    std::atomic<std::int32_t> priority_setting{0};
    std::mutex store_mutex;
    bool sounding = false;
    MidiNote last_played{-1, -1};
};

} // namespace zor
