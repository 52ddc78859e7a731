// orvel-host: loads plug-ins into the stand-in host and plays scripts against them, or renders
// a MIDI file through a plug-in. command_line.h reads the arguments and runs them.

#include "command_line/command_line.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return orvel_runner::run_command_line(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                          std::cerr);
}
