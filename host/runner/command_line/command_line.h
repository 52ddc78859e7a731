#pragma once

// The runner's command line, in three forms:
//
//   orvel-host [--path DIR]... [--describe CLASS | SCRIPT | -]
//   orvel-host render [--path DIR]... IN.mid -o OUT.mid [--box TEXT] [--channel N]...
//                     [--pedal sustain|pass] [--svg FILE] [--from BAR] [--to BAR]
//   orvel-host live [--path DIR]... [--box TEXT] [--channel N]... [--pedal sustain|pass]
//                   [--name CLIENT] [--in PORT]... [--out PORT]...
//
// One table lists every argument once: its name, its value, the forms that take it, whether it
// must be given or may repeat, its help text and how its value is checked and stored. The
// parser, the usage lines, the help and the manual page are all read from it, so none can say
// what another does not. The subcommand is the first word that is neither an option nor an
// option's value, so options may stand before it or after it. `--help` and `--version` are
// answered once the arguments read cleanly, whatever else is missing.
//
// The conventions of command-line tools hold: a long option's value is the next word or follows
// an '=' (`--box=zor.solokey`), `--` ends the options (every word after it is an operand, and
// none is the subcommand), `-h` is `--help`, and `-` names standard input as a script or a MIDI
// file and standard output as a file to write.
//
// Reading the arguments looks at no file but the --path folders, which must be there: opening
// the script or the MIDI file, and making sure that the input, the output and the piano roll
// are three files, come with running them.

#include "live/live.h"
#include "render/render.h"

#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_runner {

enum class command_form { play, render, live };
enum class command_request { run, help, version };

struct command_line {
    command_form form = command_form::play;
    command_request request = command_request::run;
    std::vector<std::string> search_folders; // the --path folders, checked (search_folders.h)
    std::optional<std::string> describe_class;
    std::optional<std::string> script; // a file name, or "-" for standard input; none: --describe alone
    render_options render;             // all but the input stream, which is opened to run it
    live_options live;
};

// A command line that cannot run: the reason names the argument, and the form tells which usage
// line to show with it.
class usage_error : public std::runtime_error {
public:
    usage_error(const std::string& reason, command_form form) : std::runtime_error(reason), form_(form) {}
    command_form form() const { return form_; }

private:
    command_form form_;
};

// The arguments after the program's name. Throws usage_error.
command_line read_command_line(const std::vector<std::string>& args);

// Every form, the one without a subcommand first.
constexpr command_form every_form[] = {command_form::play, command_form::render, command_form::live};

// The name that stands for standard input or output where a file name is asked for.
constexpr const char* standard_stream = "-";

// "render", "live", or empty for the form without a subcommand.
std::string subcommand_of(command_form form);

// The arguments of the form as its usage line shows them: "[--path DIR]... IN.mid -o OUT.mid ...".
std::string usage_arguments(command_form form);

// "usage: orvel-host ...", without a line end.
std::string usage_line(command_form form);

// What the form does, a paragraph of lines.
std::string form_summary(command_form form);

// How any option's value may be written, and what ends the options: a line.
std::string option_conventions();

// One argument as --help and the manual page list it: its names ("-h, --help"; empty for the
// operand), its value ("TEXT", "SCRIPT | -"), and what it does, with "(may be repeated)" and
// "(default: X)" where they apply.
struct argument_entry {
    std::string names;
    std::string value;
    std::string help;

    // The names and the value, as the help's left column shows them: "--box TEXT".
    std::string heading() const { return names.empty() || value.empty() ? names + value : names + ' ' + value; }
};

// The arguments of the form: the operand first, then the options in the order of the usage line.
std::vector<argument_entry> argument_entries(command_form form);

// The usage line, what the form does and a line for each argument it takes. The form without a
// subcommand shows the usage lines of all three forms and how to see the others' options.
std::string help_text(command_form form);

// "orvel-host VERSION" and a line end.
std::string version_text();

// The whole runner: reads the arguments, answers --help and --version on `out`, or runs the
// command with `in` as standard input, events on `out` and diagnostics on `err`. A usage error
// is "orvel-host: REASON", the usage line and "Try 'orvel-host --help'." on `err`, with exit
// status 2; otherwise the status is run_program's (program.h). A render's input `-` is `in`, and
// its output `-` is the process's standard output, written as bytes (output_file.h).
int run_command_line(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace orvel_runner
