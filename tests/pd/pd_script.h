#pragma once

// A script of the stand-in host's runner, played in Pd as well, so that the two hosts can be
// held against each other line for line.
//
// Both hosts play the same commands in one order: every box first, then every cord, then the
// messages and readings (`send`, `get`) as the script has them. A box hears nothing before its
// `new`, so making it earlier changes nothing; a cord after a message would, so such a script is
// refused, and so are `thread` and `free`, which a patch has no counterpart for. A number Pd's
// 32-bit floats cannot hold exactly is refused too: the two hosts would not get the same value.
// A number reaches a Pd box as the host's integer message would, the float made an integer
// toward zero, so the stand-in host plays `float 63.5` as `int 63`; a number within a message
// (`list 60.5 100`, `curve 0.5`) reaches it as it is, in both hosts.
//
// In the patch, each box is an object of its class with its arguments, fed by a [r] for each
// inlet; each outlet goes to a [print] named for the box and outlet, and the attribute outlet
// (the rightmost, which answers `get`) to one named for the box. A cord of the script is a
// connection; where an outlet feeds boxes as well as its print, a [t a ...] sends to the print
// first and then along the cords in the order the script made them, as the stand-in host
// delivers. One message box, banged at load, sends each message to its receiver in the script's
// order and ends with `pd quit`.

#include "script/script.h"

#include <string>
#include <vector>

namespace zor::testing {

class pd_script {
public:
    // Throws orvel_runner::script_error for a line that cannot be played in both hosts alike.
    explicit pd_script(const std::string& text);

    // The commands in the order both hosts play them, as orvel-host reads them.
    std::string runner_text() const;
    // The patch that plays them in Pd.
    std::string patch() const;
    // What Pd printed while it played the patch (its standard error), in the words of the
    // transcript (transcript.h).
    std::vector<std::string> pd_transcript(const std::string& printed) const;

private:
    struct box {
        orvel_runner::new_command made;
        int inlets;
        int outlets; // the object's own, without the attribute outlet
    };
    std::size_t box_index(const std::string& name) const;

    std::vector<box> boxes_;
    std::vector<orvel_runner::connect_command> cords_;
    std::vector<std::string> setup_lines_; // the `new` and `connect` lines
    std::vector<std::string> play_lines_;  // the `send` and `get` lines
    std::vector<std::string> pd_messages_; // what the message box sends for each play line
};

} // namespace zor::testing
