#pragma once

// The keyboard routine's names, as the runner's own: a channel's keys, its line's note messages,
// their pruning by moment and the live output are the engine's (keyboard/), shared with every
// other binding; the runner gives them its chains of boxes to play.

#include "keyboard/channel_player.h"
#include "keyboard/keyboard_cycle.h"
#include "keyboard/live_output.h"
#include "keyboard/note_line.h"
#include "keyboard/note_message.h"
#include "keyboard/note_moment.h"
#include "keyboard/note_reader.h"

namespace orvel_runner {

using zor::keyboard::all_notes_off_controller;
using zor::keyboard::all_sound_off_controller;
using zor::keyboard::channel_player;
using zor::keyboard::control_change_status;
using zor::keyboard::keyboard_cycle;
using zor::keyboard::kind_of_note;
using zor::keyboard::live_output;
using zor::keyboard::midi_channel_count;
using zor::keyboard::midi_event_view;
using zor::keyboard::midi_output;
using zor::keyboard::no_velocity;
using zor::keyboard::note_kind;
using zor::keyboard::note_line;
using zor::keyboard::note_message;
using zor::keyboard::note_moment;
using zor::keyboard::note_off_status;
using zor::keyboard::note_on_status;
using zor::keyboard::note_port;
using zor::keyboard::note_reader;
using zor::keyboard::note_sink;
using zor::keyboard::pedal_mode;
using zor::keyboard::sustain_controller;
using zor::keyboard::velocity_port;

} // namespace orvel_runner
