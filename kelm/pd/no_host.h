#pragma once

// Pd's part played where there is no Pd: what the bridge of pd_bridge_none.cpp offers the
// program it is linked into.
//
// The bridge keeps what the host side makes (classes, boxes, inlets, outlets, clocks) and
// records what it is asked to show (what boxes send, console lines). A build program runs an
// object's registration through it (load_external) and reads the console; a test makes boxes
// from their text, sends them messages as Pd's message boxes would, and turns the scheduler.
//
// Threads. Each call here plays Pd's thread, holding a lock that stands for Pd's; a bridge call
// the host side makes from any other thread takes that lock, as in Pd.

#include "kelm/pd/pd_bridge.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qnw::kelm::pd::no_host {

// One message a box sent: the outlet counted from the left (the outlet of `get` answers
// included), and the message as Pd prints it: "float 60", "priority 1".
struct sent_message {
    const box* from;
    std::size_t outlet;
    std::string text;
};

struct console_line {
    bool error;
    const box* from; // null for a line of no box
    std::string text;
};

// The box that Pd makes from the text of an object box ("zor.solokey @priority 2"), or null
// when it cannot be made (its console shows why, then "... couldn't create").
box* make(const std::string& text);
// What a message box with `text` sends into the inlet counted from the left: "60" a number,
// "60 100" a list, "bang", "priority 1".
void send(box* b, std::size_t inlet, const std::string& text);
// Pd deletes the box from its patch.
void remove(box* b);

std::size_t inlet_count(const box* b);
std::size_t outlet_count(const box* b);
// The host side's pointer for the box.
void* host_of(const box* b);

// One turn of Pd's scheduler: each clock set before the turn runs once, in the order set.
// Returns how many ran.
std::size_t run_clocks();

// What was sent and shown since the last call, oldest first.
std::vector<sent_message> take_sent();
std::vector<console_line> take_console();

} // namespace qnw::kelm::pd::no_host
