// Running a command line once it is read: the files it names are opened and checked here, so
// that a script or a MIDI file that cannot be read, and one file named twice among the render's
// input and outputs, are usage errors found before the host starts or anything is written.

#include "chain/chain_boxes.h"
#include "command_line/command_line.h"
#include "program.h"
#include "render/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

namespace orvel_runner {

namespace {

constexpr int usage_status = 2;

// Opens the file for reading; a file that cannot be read is a usage error with the system's
// reason.
void open_to_read(std::ifstream& file, const std::string& name, std::ios::openmode mode, command_form form) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        ec = std::make_error_code(std::errc::is_a_directory);
    } else {
        errno = 0;
        file.open(name, mode);
        if (!file.is_open())
            ec = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    if (!file.is_open())
        throw usage_error(name + ": cannot read it: " + ec.message(), form);
}

bool is_standard_stream(const std::string& name) {
    return name == standard_stream;
}

// One file written over another would be lost. Standard input and output are no files of these.
void check_three_files(const render_options& render) {
    const auto refuse = [](const std::string& reason) { throw usage_error(reason, command_form::render); };
    const auto same = [](const std::string& a, const std::string& b) {
        return !is_standard_stream(a) && !is_standard_stream(b) && same_file(a, b);
    };
    if (same(render.input_name, render.output))
        refuse("-o " + render.output + " is the same file as the input " + render.input_name);
    if (render.svg && same(render.input_name, *render.svg))
        refuse("--svg " + *render.svg + " is the same file as the input " + render.input_name);
    if (render.svg && is_standard_stream(render.output) && is_standard_stream(*render.svg))
        refuse("-o - and --svg - would both write to standard output");
    if (render.svg && same(render.output, *render.svg))
        refuse("--svg " + *render.svg + " is the same file as -o " + render.output);
}

// A MIDI file comes through standard input byte for byte, also where the system would translate
// line ends.
void read_standard_input_as_bytes() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

int run(const command_line& line, std::istream& in, std::ostream& out, std::ostream& err) {
    program_options options;
    options.search_folders = line.search_folders;
    options.describe_class = line.describe_class;

    std::ifstream file;
    if (line.form == command_form::render) {
        options.render = line.render;
        if (is_standard_stream(line.render.input_name)) {
            read_standard_input_as_bytes();
            options.render->input_name = "standard input";
            options.render->input = &in;
        } else {
            open_to_read(file, line.render.input_name, std::ios::binary, line.form);
            options.render->input = &file;
        }
        check_three_files(line.render);
    } else if (line.form == command_form::live) {
        options.live = line.live; // script lines come from standard input's descriptor
    } else if (line.script && is_standard_stream(*line.script)) {
        options.script = &in;
    } else if (line.script) {
        open_to_read(file, *line.script, std::ios::in, line.form);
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
        err << "orvel-host: " << e.what() << '\n' << usage_line(e.form()) << "\nTry 'orvel-host --help'.\n";
        return usage_status;
    }
}

} // namespace orvel_runner
