// orvel-host-manual FILE: writes the runner's manual page to FILE, for the build.

#include "command_line/manual_page.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvel-host-manual FILE\n";
        return 2;
    }
    std::ofstream page(argv[1], std::ios::binary);
    page << orvel_runner::manual_page();
    page.close();
    if (!page) {
        std::cerr << "orvel-host-manual: cannot write " << argv[1] << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
