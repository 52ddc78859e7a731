/*
 * Builds the whole page as one string, in the order it is read. Prose and the command line's table
 * go through roff(), directly or inside bold() and italic(), while requests and font changes are
 * added raw around them. manual_page() walks every_form twice, once for the synopsis and once for
 * arguments_section(), so both show the same forms in the same order.
 */
#include "command_line/manual_page.h"

#include "command_line/command_line.h"

#include <cstddef>
#include <vector>

namespace orvel_runner {
namespace {

// Text as roff prints it: a backslash and a dash stand as themselves (a dash as the ASCII one
// that options are typed with), and no line starts as a request would.
std::string roff(const std::string& text) {
    std::string escaped;
    // Starts true because callers often put the text at the start of a line. Where it follows
    // other text instead, the added \& prints nothing and does no harm.
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\''))
            escaped += "\\&";
        // Set only after the test above, so that a newline affects the character after it: in "a",
        // newline, ".b" the dot becomes "\&." and the newline is copied as it is.
        line_start = c == '\n';
        if (c == '\\')
            escaped += "\\e";
        else if (c == '-')
            escaped += "\\-";
        else
            escaped += c;
    }
    return escaped;
}

// Takes plain text, not text already escaped: a second pass through roff() would turn the font
// change \fB into a printed backslash and letters. The closing \fR goes back to roman, so bold and
// italic cannot be nested.
std::string bold(const std::string& text) {
    return "\\fB" + roff(text) + "\\fR";
}

std::string italic(const std::string& text) {
    return "\\fI" + roff(text) + "\\fR";
}

// The result is not escaped yet; callers pass it through roff() or bold().
std::string command_of(command_form form) {
    const std::string subcommand = subcommand_of(form);
    return subcommand.empty() ? "orvel-host" : "orvel-host " + subcommand;
}

std::string arguments_section(command_form form) {
    std::string text = ".SS " + roff(command_of(form)) + '\n' + roff(form_summary(form)) + '\n';
    for (const argument_entry& entry : argument_entries(form)) {
        // After .TP the next line is the tag and what follows is its indented text, so names and
        // value must stay on one line.
        text += ".TP\n";
        // An entry without names is shown by its value alone.
        if (entry.names.empty())
            text += italic(entry.value);
        else
            text += bold(entry.names) + (entry.value.empty() ? "" : ' ' + italic(entry.value));
        text += '\n' + roff(entry.help) + '\n';
    }
    return text;
}

} // namespace

std::string manual_page() {
    // The date argument of .TH is empty, so the text does not change with the day of the build.
    // Hyphenation is off and lines are set flush left, which keeps long option names whole and the
    // spacing even.
    std::string page = ".TH ORVEL-HOST 1 \"\" \"" + roff("orvel-host " ORVEL_RUNNER_VERSION) +
                       "\" \"User Commands\"\n"
                       ".nh\n"
                       ".ad l\n"
                       ".SH NAME\n" +
                       roff("orvel-host - play scripts, render MIDI files and play live through plug-ins in "
                            "the stand-in Orvel host") +
                       "\n.SH SYNOPSIS\n";
    // Without .br the formatter would fill the forms into one paragraph.
    for (const command_form form : every_form)
        page += bold(command_of(form)) + ' ' + roff(usage_arguments(form)) + "\n.br\n";
    page += bold("orvel-host") + ' ' + roff("[render | live] -h | --help | --version") + '\n';

    // Each section ends with a newline, since the next request is recognised only at the start of
    // a line.
    page += ".SH DESCRIPTION\n" +
            roff("orvel-host loads plug-ins into a stand-in of the Orvel host and plays a script against "
                 "them, renders a Standard MIDI File through them, or plays live through them as a JACK "
                 "client. The subcommand is the first word that is neither an option nor an option's "
                 "value, so options may stand before it or after it.") +
            "\n.PP\n" + roff(option_conventions()) + '\n';
    for (const command_form form : every_form)
        page += arguments_section(form);

    page += ".SH EXIT STATUS\n.TP\n0\n" + roff("Everything asked for was done.") + "\n.TP\n1\n" +
            roff("Something asked for failed: a script line did not run or made the console show an "
                 "error, a class could not be loaded, a render could not be made or written, live could "
                 "not start or lost events. Standard error says what.") +
            "\n.TP\n2\n" +
            roff("A usage error: the arguments cannot run as given, or a file they name cannot be read. "
                 "Standard error gives the reason, the usage line and \"Try 'orvel-host --help'.\"") +
            '\n';
    page += ".SH ENVIRONMENT\n.TP\n" + bold("ORVEL_PATH") + '\n' +
            roff("Folders, separated by ':', searched for plug-ins after the --path folders, before the "
                 "package installed beside orvel-host and the build's package folder.") +
            '\n';
    page += ".SH SEE ALSO\n" +
            roff("README.md of the zor.solokey sources: the script commands, rendering, "
                 "playing live and writing an object.") +
            '\n';
    return page;
}

} // namespace orvel_runner
