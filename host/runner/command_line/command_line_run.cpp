// Running a command line once it is read: the files it names are opened and checked here, so
// that a script or a MIDI file that cannot be read, and one file named twice among the render's
// input and outputs, are usage errors found before the host starts or anything is written.

#include "chain/chain_boxes.h"
#include "command_line/command_line.h"
#include "program.h"
#include "render/output_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orvel_runner {

namespace {

constexpr int usage_status = 2;

// Opens the file for reading unless it is a folder; the stream is left closed when it cannot.
void open_unless_folder(std::ifstream& file, const std::string& name, std::ios::openmode mode) {
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec))
        file.open(name, mode);
}

// One file written over another would be lost.
void check_three_files(const render_options& render) {
    const auto refuse = [](const std::string& reason) { throw usage_error(reason, command_form::render); };
    if (same_file(render.input_name, render.output))
        refuse("-o " + render.output + " is the same file as the input " + render.input_name);
    if (render.svg && same_file(render.input_name, *render.svg))
        refuse("--svg " + *render.svg + " is the same file as the input " + render.input_name);
    if (render.svg && same_file(render.output, *render.svg))
        refuse("--svg " + *render.svg + " is the same file as -o " + render.output);
}

int run(const command_line& line, std::istream& in, std::ostream& out, std::ostream& err) {
    program_options options;
    options.search_folders = line.search_folders;
    options.search_folders.push_back(ORVEL_RUNNER_EXTERNALS_DIR);
    options.describe_class = line.describe_class;

    std::ifstream file;
    if (line.form == command_form::render) {
        open_unless_folder(file, line.render.input_name, std::ios::binary);
        if (!file.is_open())
            throw usage_error("cannot read MIDI file " + line.render.input_name, line.form);
        check_three_files(line.render);
        options.render = line.render;
        options.render->input = &file;
    } else if (line.form == command_form::live) {
        options.live = line.live; // script lines come from standard input's descriptor
    } else if (line.script == "-") {
        options.script = &in;
    } else if (line.script) {
        open_unless_folder(file, *line.script, std::ios::in);
        if (!file.is_open())
            throw usage_error("cannot read script " + *line.script, line.form);
        options.script = &file;
    }
    try {
        return run_program(options, out, err);
    } catch (const box_error& e) {
        throw usage_error(e.what(), line.form);
    }
}

} // namespace

int run_command_line(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        const command_line line = read_command_line(args);
        switch (line.request) {
        case command_request::help:
            out << help_text(line.form);
            return EXIT_SUCCESS;
        case command_request::version:
            out << version_text();
            return EXIT_SUCCESS;
        case command_request::run:
            break;
        }
        return run(line, in, out, err);
    } catch (const usage_error& e) {
        err << "orvel-host: " << e.what() << '\n' << usage_line(e.form()) << '\n';
        return usage_status;
    }
}

} // namespace orvel_runner
