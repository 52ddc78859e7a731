// The runner's command line, read in process: what each form stores, options before and after
// the subcommand, the conventions of command-line tools (--option=value, --, -h, - for the
// standard streams), repeats, every usage error with the argument it names, and --help and
// --version answered without running anything.

#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel_runner::command_form;
using orvel_runner::command_line;
using orvel_runner::command_request;
using orvel_runner::read_command_line;
using orvel_runner::usage_error;
using args = std::vector<std::string>;

// The usage lines are written out here in full and compared with the program's output character by
// character, so a change of an option's wording has to be made in both places.
const char* const play_usage = "usage: orvel-host [--path DIR]... [--describe CLASS | SCRIPT | -]";
const char* const render_usage = "usage: orvel-host render [--path DIR]... IN.mid -o OUT.mid [--box TEXT] "
                                 "[--channel N]... [--pedal sustain|pass] [--svg FILE] [--from BAR] [--to BAR]";
const char* const live_usage = "usage: orvel-host live [--path DIR]... [--box TEXT] [--channel N]... "
                               "[--pedal sustain|pass] [--name CLIENT] [--in PORT]... [--out PORT]...";
const char* const try_help = "Try 'orvel-host --help'.\n";

// Writes an optional value of any type that a stream can print. An empty one becomes -, and so
// does a stored -, so the two look alike in a summary; an empty string shows as nothing after the
// equals sign.
template <typename T>
std::string or_none(const std::optional<T>& value) {
    if (!value)
        return "-";
    std::ostringstream text;
    text << *value;
    return text.str();
}

template <typename T>
std::string list(const std::vector<T>& values) {
    std::ostringstream text;
    // exchange hands out the old separator and leaves a comma for the next round, so the first
    // value gets none: 9, 0 and 15 become [9,0,15], and an empty list becomes [].
    const char* separator = "";
    for (const T& value : values)
        text << std::exchange(separator, ",") << value;
    return '[' + text.str() + ']';
}

// What a command line stores, as one comparable line.
std::string summary(const command_line& line) {
    std::ostringstream text;
    // Any form other than play is written as render, so the summary suits the cases of these two
    // forms.
    text << (line.form == command_form::play ? "play" : "render") << " folders=" << list(line.search_folders);
    // The play form ends here; the fields below belong to render.
    if (line.form == command_form::play)
        return text.str() + " describe=" + or_none(line.describe_class) + " script=" + or_none(line.script);
    const orvel_runner::render_options& r = line.render;
    text << " in=" << r.input_name << " out=" << r.output << " box=" << r.box.text << " channels=" << list(r.channels)
         << " svg=" << or_none(r.svg) << " bars=" << or_none(r.piano_roll.first_bar) << ".."
         << or_none(r.piano_roll.last_bar);
    return text.str();
}

TEST(CommandLine, StoresWhatEachFormIsGiven) {
    // Channels are given from 1 to 16 and stored from 0 to 15, in the order given: 10, 1 and 016
    // become 9, 0 and 15, the last one read as decimal despite its leading zero. Bars are stored
    // as given, and a bar that was not given stays empty. 18446744073709551615 is the largest
    // number 64 bits hold and is still taken. Without --box the box is zor.solokey.
    const struct {
        args given;
        std::string stored;
    } cases[] = {
        {{}, "play folders=[] describe=- script=-"},
        {{"-"}, "play folders=[] describe=- script=-"},
        {{"song.txt"}, "play folders=[] describe=- script=song.txt"},
        {{"--describe", "zor.solokey"}, "play folders=[] describe=zor.solokey script=-"},
        {{"--path", ".", "song.txt", "--path", ".."}, "play folders=[.,..] describe=- script=song.txt"},
        // A long option's value after '=', which may be empty or hold '=' itself.
        {{"--describe=zor.solokey"}, "play folders=[] describe=zor.solokey script=-"},
        {{"--describe=a=b"}, "play folders=[] describe=a=b script=-"},
        {{"--describe="}, "play folders=[] describe= script=-"},
        // -- ends the options: what follows is an operand, and never the subcommand.
        {{"--", "-song.txt"}, "play folders=[] describe=- script=-song.txt"},
        {{"--", "render"}, "play folders=[] describe=- script=render"},
        {{"--", "--"}, "play folders=[] describe=- script=--"},
        // An option's value is never the subcommand.
        {{"--describe", "render"}, "play folders=[] describe=render script=-"},
        {{"render", "in.mid", "-o", "out.mid"},
         "render folders=[] in=in.mid out=out.mid box=zor.solokey channels=[] svg=- bars=-..-"},
        {{"render", "render", "-o", "out.mid"},
         "render folders=[] in=render out=out.mid box=zor.solokey channels=[] svg=- bars=-..-"},
        // Options before the subcommand and after it.
        {{"--path", ".", "render", "--path", "..", "in.mid", "-o", "out.mid"},
         "render folders=[.,..] in=in.mid out=out.mid box=zor.solokey channels=[] svg=- bars=-..-"},
        {{"-o", "out.mid", "--channel", "10", "render", "in.mid", "--channel", "1", "--channel", "016"},
         "render folders=[] in=in.mid out=out.mid box=zor.solokey channels=[9,0,15] svg=- bars=-..-"},
        {{"--box", "zor.solokey @priority 2", "render", "in.mid", "-o", "out.mid"},
         "render folders=[] in=in.mid out=out.mid box=zor.solokey @priority 2 channels=[] svg=- bars=-..-"},
        {{"render", "--box=zor.velocurve @curve 0.5", "--channel=3", "in.mid", "-o", "out.mid"},
         "render folders=[] in=in.mid out=out.mid box=zor.velocurve @curve 0.5 channels=[2] svg=- bars=-..-"},
        // - is standard input as the input, standard output as a file to write.
        {{"render", "-", "-o", "-", "--svg", "-"},
         "render folders=[] in=- out=- box=zor.solokey channels=[] svg=- bars=-..-"},
        {{"render", "-o", "out.mid", "--", "-in.mid"},
         "render folders=[] in=-in.mid out=out.mid box=zor.solokey channels=[] svg=- bars=-..-"},
        {{"render", "in.mid", "-o", "out.mid", "--svg", "roll.svg", "--from", "3", "--to", "3"},
         "render folders=[] in=in.mid out=out.mid box=zor.solokey channels=[] svg=roll.svg bars=3..3"},
        {{"render", "in.mid", "-o", "out.mid", "--svg", "roll.svg", "--to", "18446744073709551615"},
         "render folders=[] in=in.mid out=out.mid box=zor.solokey channels=[] svg=roll.svg "
         "bars=-..18446744073709551615"},
    };
    for (const auto& c : cases) {
        const command_line line = read_command_line(c.given);
        // A line that is read without an error and asks for neither help nor version is one to
        // run.
        EXPECT_EQ(line.request, command_request::run);
        EXPECT_EQ(summary(line), c.stored);
    }
}

TEST(CommandLine, UsageErrorsNameTheArgument) {
    // The form tells whose usage line goes with the error. The subcommand decides it even for an
    // option that stands before it: --describe x render is an error of render, not of play. --help
    // does not end the reading either, so an unknown option after it is still reported.
    const struct {
        args given;
        command_form form;
        std::string reason;
    } cases[] = {
        {{"--verbose"}, command_form::play, "unknown option --verbose"},
        {{"--describe"}, command_form::play, "--describe needs a value"},
        {{"--describe", "a", "--describe", "b"}, command_form::play, "--describe is given twice"},
        {{"one.txt", "two.txt"}, command_form::play, "more than one script"},
        // The subcommand is the first word only.
        {{"song.txt", "render"}, command_form::play, "more than one script"},
        {{"song.txt", "-o", "out.mid"}, command_form::play, "-o goes with render only"},
        {{"--svg", "roll.svg"}, command_form::play, "--svg goes with render only"},
        {{"--help", "--verbose"}, command_form::play, "unknown option --verbose"},
        {{"--verbose=2"}, command_form::play, "unknown option --verbose"},
        {{"--help=yes"}, command_form::play, "--help takes no value"},
        // A short option takes no '=': its value is the next word.
        {{"render", "in.mid", "-o=out.mid"}, command_form::render, "unknown option -o=out.mid"},
        {{"--describe", "zor.solokey", "song.txt"}, command_form::play, "--describe does not go with a script"},
        {{"-", "--describe=zor.solokey"}, command_form::play, "--describe does not go with a script"},
        {{"render", "in.mid", "-o", "out.mid", "--", "--box", "x"}, command_form::render, "more than one MIDI file"},
        {{"render"}, command_form::render, "render needs a MIDI file"},
        {{"render", "in.mid"}, command_form::render, "render needs -o OUT.mid"},
        {{"render", "a.mid", "b.mid", "-o", "out.mid"}, command_form::render, "more than one MIDI file"},
        {{"render", "in.mid", "-o", "a.mid", "-o", "b.mid"}, command_form::render, "-o is given twice"},
        {{"render", "in.mid", "-o", ""}, command_form::render, "-o needs a file name"},
        {{"render", "in.mid", "-o", "out.mid", "--svg", ""}, command_form::render, "--svg needs a file name"},
        {{"--describe", "x", "render", "in.mid", "-o", "out.mid"},
         command_form::render,
         "--describe does not go with render"},
        {{"render", "in.mid", "-o", "out.mid", "--box", "60"},
         command_form::render,
         "--box \"60\" does not start with a class name"},
        {{"render", "in.mid", "-o", "out.mid", "--box", "a", "--box", "b"},
         command_form::render,
         "--box is given twice"},
        {{"render", "in.mid", "-o", "out.mid", "--from"}, command_form::render, "--from needs a value"},
        {{"render", "in.mid", "-o", "out.mid", "--from", "2"}, command_form::render, "--from needs --svg"},
        {{"render", "in.mid", "-o", "out.mid", "--to", "2"}, command_form::render, "--to needs --svg"},
        {{"render", "in.mid", "-o", "out.mid", "--svg", "r.svg", "--from", "3", "--to", "2"},
         command_form::render,
         "--from 3 comes after --to 2"},
    };
    for (const auto& c : cases) {
        try {
            const command_line line = read_command_line(c.given);
            // Reached when no error was thrown; the summary shows what the line was taken for. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "read as " << summary(line) << ", expected: " << c.reason;
        } catch (const usage_error& e) {
            // The reason is a std::string, so this compares the text and not the addresses of two
            // character arrays.
            EXPECT_EQ(e.what(), c.reason);
            EXPECT_EQ(e.form(), c.form) << c.reason;
        }
    }
}

TEST(CommandLine, NumbersOutsideTheirRangeAreUsageErrors) {
    // Each row pairs a channel with a bar that is wrong in a similar way: too small, too large, no
    // digits, empty, signed or not a plain whole number. The last row is about overflow:
    // 4294967297 is 2 to the power of 32 plus 1 and would pass as channel 1 if cut to 32 bits, and
    // 18446744073709551616 is one more than 64 bits hold.
    const args channels_and_bars[][2] = {
        {{"--channel", "0"}, {"--from", "0"}},     {{"--channel", "17"}, {"--to", "0"}},
        {{"--channel", "x"}, {"--from", "two"}},   {{"--channel", ""}, {"--from", ""}},
        {{"--channel", "-1"}, {"--from", "-1"}},   {{"--channel", "+1"}, {"--to", "+1"}},
        {{"--channel", "1.0"}, {"--from", "1e3"}}, {{"--channel", "4294967297"}, {"--to", "18446744073709551616"}},
    };
    for (const auto& pair : channels_and_bars) {
        for (const args& option : pair) {
            // The rest of the line is complete, so the number is the one thing wrong with it.
            // Without --svg here, a bar would run into the error that --from or --to needs it.
            args given{"render", "in.mid", "-o", "out.mid", "--svg", "roll.svg"};
            given.insert(given.end(), option.begin(), option.end());
            // The message quotes the value as it was typed, an empty one as two quotation marks.
            // Both bar options share one wording and differ in the name in front.
            const std::string expected = option[0] == "--channel"
                                             ? "--channel takes 1 to 16, got \"" + option[1] + '"'
                                             : option[0] + " takes a bar number, 1 or more, got \"" + option[1] + '"';
            try {
                read_command_line(given);
                ADD_FAILURE() << option[0] << ' ' << option[1] << " was taken";
            } catch (const usage_error& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
}

TEST(CommandLine, HelpAndVersionAreAnsweredWhateverElseIsMissing) {
    // render without a MIDI file is an error elsewhere, but not once help or version is asked for.
    // Help wins over version in either order, and a subcommand that comes after --help still
    // chooses whose help is shown.
    const struct {
        args given;
        command_request request;
        command_form form;
    } cases[] = {
        {{"--help"}, command_request::help, command_form::play},
        {{"render", "--help"}, command_request::help, command_form::render},
        {{"--help", "render"}, command_request::help, command_form::render},
        {{"--version"}, command_request::version, command_form::play},
        {{"render", "--version"}, command_request::version, command_form::render},
        {{"--version", "--help"}, command_request::help, command_form::play},
        {{"--help", "--version"}, command_request::help, command_form::play},
        {{"-h"}, command_request::help, command_form::play},
        {{"render", "-h"}, command_request::help, command_form::render},
        {{"live", "-h"}, command_request::help, command_form::live},
    };
    for (const auto& c : cases) {
        const command_line line = read_command_line(c.given);
        EXPECT_EQ(line.request, c.request) << c.given[0];
        EXPECT_EQ(line.form, c.form) << c.given[0];
    }
}

struct run_result {
    int status;
    std::string out;
    std::string err;
};

// Runs a command line in process on string streams, so nothing touches the real console and the
// two outputs can be checked apart. The input is empty, so a command that read it would meet its
// end at once.
run_result run(const args& given) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = orvel_runner::run_command_line(given, in, out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLineRun, HelpListsEveryArgumentOfItsFormOnly) {
    // The top-level help shows the usage of all three forms, and the options of its own.
    const run_result play = run({"--help"});
    EXPECT_EQ(play.status, 0);
    EXPECT_EQ(play.err, "");
    // Seven blanks, the width of the word usage with its colon and blank.
    const std::string indent(std::string("usage: ").size(), ' ');
    // The usage block ends at the first empty line. The second and third usage lines appear
    // without their first seven characters, which the indent replaces, so that the three program
    // names stand in one column. Adding the size to the pointer skips those characters.
    EXPECT_EQ(play.out.substr(0, play.out.find("\n\n")), std::string(play_usage) + '\n' + indent +
                                                             (render_usage + indent.size()) + '\n' + indent +
                                                             (live_usage + indent.size()));
    for (const char* listed : {"  SCRIPT | -", "  --path DIR", "  --describe CLASS", "  -h, --help", "  --version",
                               "orvel-host render renders", "-- ends the options"})
        EXPECT_NE(play.out.find(listed), std::string::npos) << listed;
    // The blank after FILE matters: the usage line of render, which this help does show, has a
    // closing bracket there, so only a row describing the option would match.
    EXPECT_EQ(play.out.find("--svg FILE "), std::string::npos);

    const run_result render = run({"render", "--help"});
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.err, "");
    // The help of render starts with its own usage line alone, so the first line break ends the
    // part to compare.
    EXPECT_EQ(render.out.substr(0, render.out.find('\n')), render_usage);
    for (const char* listed : {"  IN.mid", "  --path DIR", "  -o OUT.mid", "  --box TEXT", "  --channel N",
                               "  --svg FILE", "  --from BAR", "  --to BAR", "  -h, --help", "  --version"})
        EXPECT_NE(render.out.find(listed), std::string::npos) << listed;
    // An option of the play form must not turn up anywhere in the help of render, neither in the
    // usage line nor in the rows.
    EXPECT_EQ(render.out.find("--describe"), std::string::npos);
}

TEST(CommandLineRun, VersionIsTheProjectVersion) {
    const run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro is joined to its neighbours by the compiler, so the build has to define it as a
    // quoted string.
    EXPECT_EQ(version.out, "orvel-host " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(version.err, "");
}

// A usage error: the reason, the usage line of the form and where to look further. A file that
// cannot be read says why, as the system tells it.
TEST(CommandLineRun, UsageErrorsShowTheReasonTheUsageLineOfTheFormAndWhereToLook) {
    // A folder that is there on the machine running the test, used to see what is said when a path
    // exists but is no file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    // The cases come from two stages. The options are rejected while the line is read; the missing
    // files and the folder come up when the command is run. So does the last case:
    // read_command_line accepts - for both -o and --svg, as the table of stored forms shows, and
    // running it is what refuses to write two files to one stream.
    const struct {
        args given;
        std::string reason;
        const char* usage;
    } cases[] = {
        {{"--verbose"}, "unknown option --verbose", play_usage},
        {{"render", "--describe", "x"}, "--describe does not go with render", render_usage},
        {{"live", "--svg=x"}, "--svg does not go with live", live_usage},
        {{"no_such_script.txt"}, "no_such_script.txt: cannot read it: No such file or directory", play_usage},
        {{folder}, folder + ": cannot read it: Is a directory", play_usage},
        {{"render", "no_such.mid", "-o", "out.mid"},
         "no_such.mid: cannot read it: No such file or directory",
         render_usage},
        {{"render", folder, "-o", "out.mid"}, folder + ": cannot read it: Is a directory", render_usage},
        {{"render", "-", "-o", "-", "--svg", "-"},
         "-o - and --svg - would both write to standard output",
         render_usage},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.given);
        // The status is 2 for a wrong argument and for an unreadable file alike. Standard output
        // stays empty, so a caller that pipes it on gets no part of the message.
        EXPECT_EQ(result.status, 2) << c.given[0];
        EXPECT_EQ(result.out, "");
        // The whole error text is compared: the program's name with the reason, the usage line of
        // the form in question, then the hint, which names the top-level help whatever the form.
        EXPECT_EQ(result.err, "orvel-host: " + c.reason + '\n' + c.usage + '\n' + try_help);
    }
}

} // namespace
