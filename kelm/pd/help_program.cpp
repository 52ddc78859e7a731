// The build's writer of an object's help patch. It runs the object's registration without
// Pd, as Pd runs it when it loads the external, and writes the help patch of the class that
// registers, from the same prototype and texts that the class's reference page is written from.
//
//   <class>-pd-help FILE
//
// Exits 0 once the patch is written; otherwise 1, with the console's lines and the reason on
// standard error, so that the build stops there.

#include "kelm/doc/help_patch.h"
#include "kelm/pd/class_documentation.h"
#include "kelm/pd/no_host.h"

#include <exception>
#include <iostream>
#include <string>

// The object's entry point, which its registration runs from.
extern "C" void ext_main(void* host);

namespace {

namespace kelm = qnw::kelm;

std::string help_file;
int patches_written = 0;
std::string failure;

void write_patch(const kelm::object_base& prototype, const std::string& class_name,
                 const kelm::refpage_class_texts& texts) {
    try {
        kelm::write_help_patch(prototype, help_file, class_name, texts);
        ++patches_written;
    } catch (const std::exception& error) {
        failure = error.what();
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "pd-help";
    if (argc != 2) {
        std::cerr << "usage: " << program << " FILE\n";
        return 2;
    }
    help_file = argv[1];
    kelm::pd::document_classes_with(&write_patch);
    kelm::pd::load_external(&ext_main);

    bool console_errors = false;
    for (const kelm::pd::no_host::console_line& line : kelm::pd::no_host::take_console()) {
        std::cerr << line.text << '\n';
        console_errors = console_errors || line.error;
    }
    if (!failure.empty())
        std::cerr << program << ": " << failure << '\n';
    else if (console_errors || patches_written != 1)
        std::cerr << program << ": the registration wrote no help patch\n";
    else
        return 0;
    return 1;
}
