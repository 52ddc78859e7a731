// orvel-host: loads plug-ins into the stand-in host and plays scripts against them.
//
//   orvel-host [--path DIR]... [--describe CLASS] [SCRIPT | -]
//
// This file reads the arguments only; program.h does the rest. The folders given with --path
// are searched first, in their order, then the build's package externals folder. Without a
// script the runner reads standard input, unless --describe is all it was asked for.

#include "program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr int usage_status = 2;

int usage_error(const std::string& reason) {
    std::cerr << "orvel-host: " << reason << '\n'
              << "usage: orvel-host [--path DIR]... [--describe CLASS] [SCRIPT | -]\n";
    return usage_status;
}

bool is_option(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

} // namespace

int main(int argc, char** argv) {
    orvel_runner::program_options options;
    std::optional<std::string> script_name;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--path" || arg == "--describe") {
            if (i + 1 == argc)
                return usage_error(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--path")
                options.search_folders.push_back(value);
            else if (options.describe_class)
                return usage_error("--describe is given twice");
            else
                options.describe_class = value;
        } else if (is_option(arg)) {
            return usage_error("unknown option " + arg);
        } else if (script_name) {
            return usage_error("more than one script");
        } else {
            script_name = arg;
        }
    }
    options.search_folders.push_back(ORVEL_RUNNER_EXTERNALS_DIR);

    if (!script_name && !options.describe_class)
        script_name = "-";
    std::ifstream file;
    if (script_name == "-") {
        options.script = &std::cin;
    } else if (script_name) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*script_name, ec))
            file.open(*script_name);
        if (!file.is_open())
            return usage_error("cannot read script " + *script_name);
        options.script = &file;
    }
    return orvel_runner::run_program(options, std::cout, std::cerr);
}
