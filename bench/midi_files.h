#pragma once

// MIDI files of any size for the render benchmarks, made from a fixed sequence of numbers so
// that every run and every machine renders the same bytes.
//
// - A band file: a tempo track, chords of one to five notes on channel 1 and a bass line on
//   channel 2, each in a track of its own, with a controller now and then, written with
//   running status and note-offs as note-ons of velocity 0, as sequencers write them. About
//   three bytes a note event.
// - A drum file: note-ons on channel 10 and no note-offs, as drum parts are often written, so
//   every hit stays held in the box that plays them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zor::bench {

// At least `note_events` note events (note-ons and note-offs together), in whole chords.
std::vector<std::uint8_t> band_file(std::size_t note_events);

std::vector<std::uint8_t> drum_file(std::size_t hits);

} // namespace zor::bench
