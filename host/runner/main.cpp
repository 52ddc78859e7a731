// orvel-host: loads plug-ins into the stand-in host and plays scripts against them, or renders
// a MIDI file through a plug-in.
//
//   orvel-host [--path DIR]... [--describe CLASS] [SCRIPT | -]
//   orvel-host render [--path DIR]... IN.mid -o OUT.mid [--box TEXT] [--channel N]... [--svg FILE]
//
// This file reads the arguments only; program.h does the rest. The folders given with --path
// are searched first, in their order, then the build's package externals folder. Without a
// script the runner reads standard input, unless --describe is all it was asked for. `render`
// must be the first argument; its --channel counts channels as musicians do, from 1 to 16, and
// may be given more than once. The input, -o and --svg must be three different files.

#include "output_file.h"
#include "program.h"
#include "render.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

constexpr int usage_status = 2;

constexpr const char* script_usage = "usage: orvel-host [--path DIR]... [--describe CLASS] [SCRIPT | -]";
constexpr const char* render_usage =
    "usage: orvel-host render [--path DIR]... IN.mid -o OUT.mid [--box TEXT] [--channel N]... [--svg FILE]";

int usage_error(const std::string& reason, const char* usage = script_usage) {
    std::cerr << "orvel-host: " << reason << '\n' << usage << '\n';
    return usage_status;
}

bool is_option(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Opens the file for reading unless it is a folder; the stream is left closed when it cannot.
void open_unless_folder(std::ifstream& file, const std::string& name, std::ios::openmode mode) {
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec))
        file.open(name, mode);
}

// A channel as musicians count it, 1 to 16, from 0 as the render counts it.
std::optional<int> channel_number(const std::string& text) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int channel = std::stoi(text);
    if (channel < 1 || channel > 16)
        return std::nullopt;
    return channel - 1;
}

int render_main(int argc, char** argv) {
    const auto usage_error = [](const std::string& reason) { return ::usage_error(reason, render_usage); };
    orvel_runner::program_options options;
    orvel_runner::render_options render;
    std::optional<std::string> input;
    std::optional<std::string> output;
    std::optional<std::string> box;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--path" || arg == "-o" || arg == "--box" || arg == "--channel" || arg == "--svg") {
            if (i + 1 == argc)
                return usage_error(arg + " needs a value");
            const std::string value = argv[++i];
            if (value.empty() && (arg == "-o" || arg == "--svg"))
                return usage_error(arg + " needs a file name");
            if (arg == "--path") {
                options.search_folders.push_back(value);
            } else if (arg == "--channel") {
                const std::optional<int> channel = channel_number(value);
                if (!channel)
                    return usage_error("--channel takes 1 to 16, got \"" + value + '"');
                render.channels.push_back(*channel);
            } else {
                std::optional<std::string>& slot = arg == "-o" ? output : arg == "--box" ? box : render.svg;
                if (slot)
                    return usage_error(arg + " is given twice");
                slot = value;
            }
        } else if (is_option(arg)) {
            return usage_error("unknown option " + arg);
        } else if (input) {
            return usage_error("more than one MIDI file");
        } else {
            input = arg;
        }
    }
    if (!input)
        return usage_error("render needs a MIDI file");
    if (!output)
        return usage_error("render needs -o OUT.mid");
    try {
        render.box = orvel_runner::read_box_text(box.value_or("zor.solokey"));
    } catch (const std::invalid_argument& e) {
        return usage_error(e.what());
    }
    std::ifstream file;
    open_unless_folder(file, *input, std::ios::binary);
    if (!file.is_open())
        return usage_error("cannot read MIDI file " + *input);
    // Checked before anything is written: one file written over another would be lost.
    if (orvel_runner::same_file(*input, *output))
        return usage_error("-o " + *output + " is the same file as the input " + *input);
    if (render.svg && orvel_runner::same_file(*input, *render.svg))
        return usage_error("--svg " + *render.svg + " is the same file as the input " + *input);
    if (render.svg && orvel_runner::same_file(*output, *render.svg))
        return usage_error("--svg " + *render.svg + " is the same file as -o " + *output);

    render.input_name = *input;
    render.input = &file;
    render.output = *output;
    options.search_folders.push_back(ORVEL_RUNNER_EXTERNALS_DIR);
    options.render = std::move(render);
    return orvel_runner::run_program(options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "render")
        return render_main(argc, argv);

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
        open_unless_folder(file, *script_name, std::ios::in);
        if (!file.is_open())
            return usage_error("cannot read script " + *script_name);
        options.script = &file;
    }
    return orvel_runner::run_program(options, std::cout, std::cerr);
}
