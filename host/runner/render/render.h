#pragma once

// Rendering a MIDI file to its monophonic line: `orvel-host render`.
//
// Each rendered channel gets a chain of boxes of its own (chain/chain_boxes.h), and the
// channel's note events go through it in the order they are played, each as a velocity into the
// first box's inlet 1 (0 for a note-off) and then its note number into inlet 0. What comes out of
// the chain, read by the rules of chain/note_reader.h, replaces the channel's notes, at the tick
// of the event that caused it; every other event stays where it was. So the choice of the one
// note that sounds is the plug-in's own, made by the plug-in itself in the stand-in host.
//
// Where the output goes: in a format 1 file a channel's output stands in the track that held
// the channel's first note event, even when its notes were spread over several tracks.
//
// A render streams: the input's events are read in place and merged across its tracks as they
// are played (midi/time_order.h), and each output track is written as its events are made
// (midi/smf_writer.h), into room reserved for it after one pass over the input. So a render
// holds the input file and the output file, each once, and no copy of any event.

#include "chain/box_text.h"
#include "chain/keyboard_names.h"
#include "midi/smf_file.h"
#include "midi/smf_reader.h"
#include "midi/smf_writer.h"
#include "piano_roll/piano_roll.h"

#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_runner {

// Why a render could not be done; the text names the file or the box it is about.
class render_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The output of a render, made as it went: the tracks' chunks, ended.
struct rendered_file {
    midi::smf_writer output;
    std::vector<int> rendered_channels; // from 0: the channels whose notes went through a box
    std::vector<int> silent_channels;   // from 0: channels with note-ons for which the box started no note
};

// The input with the notes of each rendered channel replaced by what its box sent. `channels`
// counts from 0; empty renders every channel that has note events, and a channel without them
// has nothing to render. At the end of the input each chain is cleared, and its channel's last
// note ends with the track that holds it. The host must be running and able to find the classes.
// Throws box_error, before anything plays, when a box cannot be made as written (also for an
// input without notes); render_error when a console error shows during the render, or a box
// sends a value that is no MIDI data byte; smf_write_error when the output is too large for a
// MIDI file.
rendered_file render_channels(const midi::smf_view& input, const box_text& box, const std::vector<int>& channels,
                              pedal_mode pedal = pedal_mode::sustain);

// The same for a file held in memory as events, read back into events.
struct render_result {
    midi::smf_file file;
    std::vector<int> silent_channels;
};
render_result render_channels(const midi::smf_file& input, const box_text& box, const std::vector<int>& channels,
                              pedal_mode pedal = pedal_mode::sustain);

struct render_options {
    std::string input_name;
    std::istream* input = nullptr; // opened in binary mode
    std::string output;
    box_text box;
    std::vector<int> channels; // from 0
    pedal_mode pedal = pedal_mode::sustain;
    std::optional<std::string> svg;
    piano_roll_options piano_roll; // the bars the piano roll draws
};

// The whole command: reads the input, renders it, then writes the output file and the piano
// roll whole or not at all (output_file.h), so that no file is ever left half written. Returns
// whether all of it worked; what did not is on `diagnostics` as "orvel-host: FILE: ..." (for a
// malformed input "orvel-host: FILE: offset N: ...", for a file that cannot be written
// "orvel-host: FILE: cannot write it: REASON"). The input's header is checked before the rest is
// read, a regular file is read into one buffer of its size, and an input larger than
// `largest_input` (render_input.h) is refused; running out of memory anywhere is an error like any other.
// Nothing is written unless the input was read and rendered. A channel that fell silent, and a
// channel asked for that has no notes, are warnings on `diagnostics`; the file is written all
// the same. The caller makes sure that the input, the output and the piano roll are three files.
// A box that cannot be made as written is no failure of the render but of the command: its
// box_error passes through, and nothing is written.
bool render_file(const render_options& options, std::ostream& diagnostics);

} // namespace orvel_runner
