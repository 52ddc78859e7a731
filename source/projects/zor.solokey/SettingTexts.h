#pragma once

// What a player reads about the voice's two settings: their names, titles and the titles of their
// values, in value order. One source for every binding that shows them: the object's attributes
// and the description of a plug-in of another standard.

#include <array>

namespace zor {

struct SettingText {
    const char* name;
    const char* title;
    std::array<const char*, 3> value_titles;
};

inline constexpr SettingText legato_text{"legatomode", "Legato Mode", {"None", "Overlap", "Orvel-NoVelocity"}};
inline constexpr SettingText priority_text{"priority", "Priority Mode", {"Last Note", "Low Note", "High Note"}};

// The voice in one sentence, as the object's reference page opens.
inline constexpr const char* voice_description =
    "MIDI monophonic controller. Emulates the monophonic keyboard controls of a classic monosynth.";

} // namespace zor
