#pragma once

// Random scripts for playing two hosts against each other: the same script for a seed on every
// machine (the generator's own arithmetic on std::mt19937, whose sequence the standard fixes).
//
// A zor.solokey box `k` with a legato mode and a priority, alone or with boxes after it: its
// velocities through a zor.velocurve `v`, or a second zor.solokey `f` following both its outlets
// with `v` after that. Then a stream of note events: notes struck and released as lists and as a
// velocity into the right inlet followed by a note into the left, chords, keys struck again
// with another velocity, releases of keys not held, notes off the keyboard, clears, attribute
// changes (the modes out of their range too) and readings, and the velocity curve's settings,
// bangs and resets. Every key still held is released at the end. Each number fits Pd's float.

#include <cstdint>
#include <ostream>
#include <string>

namespace zor::testing {

enum class chain { alone, velocity_curve, follower };

struct random_play {
    std::uint32_t seed;
    int legatomode;
    int priority;
    chain boxes;
    int events;
};

std::string random_script(const random_play& play);

// The play as the test's name says it.
std::string name_of(const random_play& play);
inline void PrintTo(const random_play& play, std::ostream* out) {
    *out << name_of(play);
}

} // namespace zor::testing
