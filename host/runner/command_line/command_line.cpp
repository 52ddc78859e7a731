/*
 * Turns the words after the program's name into a checked command_line, and writes the usage
 * lines, help and version text. Both sides work from one table of arguments. Reading takes two
 * passes: the first finds the subcommand, which settles the form, and the second matches each word
 * to a table row whose store function checks the value and writes it into the command_line. A flag
 * per row records what was given; rules between arguments are checked from those flags after the
 * last word, and defaults are filled in last. Bad input leaves as a usage_error carrying the form.
 */
#include "command_line/command_line.h"
#include "command_line/search_folders.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace orvel_runner {

namespace {

// One bit per form, so that a row can name several: render is 2 and live is 4, which makes
// render_and_live 6. The bits must follow the order of command_form, because bit_of shifts by the
// enumerator's value.
enum form_set : unsigned {
    play_only = 1U << 0,
    render_only = 1U << 1,
    live_only = 1U << 2,
    render_and_live = render_only | live_only,
    // Within this unnamed namespace the name hides the header's array of the same name. After the
    // namespace closes, the unqualified name would be ambiguous between the two.
    every_form = play_only | render_only | live_only,
};

unsigned bit_of(command_form form) {
    return 1U << static_cast<unsigned>(form);
}

enum class kind {
    option,  // a name and the value after it
    request, // a name alone, answered instead of running: it stays out of the usage line
    operand, // a word that is not an option; `name` says what it is, `value` how usage shows it
};

// Read in three places: take refuses a second use of anything but `repeats`, check_complete
// demands the `required` ones, and usage_of picks the brackets. A required argument may therefore
// also stand just once: a second -o is refused as given twice.
enum class occurs { at_most_once, required, repeats };

// Checks a value and stores it; throws std::invalid_argument with the reason.
using store_value = void (*)(command_line& line, const std::string& name, const std::string& value);

// Rows are filled by position, so a row that sets a late field writes nullptr for the ones it
// skips, as --help does to reach short_name. `needs` and `excludes` hold the `name` of another
// row, spelled exactly as it is there.
struct argument {
    kind type;
    const char* name;
    const char* value;
    unsigned forms;
    occurs how;
    const char* help;
    // A plain function pointer, so the table's lambdas capture nothing and reach the result
    // through `line` alone.
    store_value store;
    const char* default_value = nullptr; // stored when the argument is not given
    const char* needs = nullptr;         // an option that must be given with it
    const char* excludes = nullptr;      // the next argument of the usage line, which cannot go with it
    const char* short_name = nullptr;    // a one-letter name of an option, such as "-h"
};

// The box and the channels of the form that takes them.
box_text& box_of(command_line& line) {
    // Relies on line.form being final before the first value is stored. Play would fall through to
    // the render options, but the rows that use this take render and live alone, and defaults are
    // filtered by form too.
    return line.form == command_form::live ? line.live.box : line.render.box;
}

std::vector<int>& channels_of(command_line& line) {
    return line.form == command_form::live ? line.live.channels : line.render.channels;
}

pedal_mode& pedal_of(command_line& line) {
    return line.form == command_form::live ? line.live.pedal : line.render.pedal;
}

// The match is exact and case-sensitive: "Sustain" is refused.
pedal_mode pedal_mode_named(const std::string& name, const std::string& value) {
    if (value == "sustain")
        return pedal_mode::sustain;
    if (value == "pass")
        return pedal_mode::pass;
    throw std::invalid_argument(name + " must be sustain or pass, not \"" + value + '"');
}

// Just an empty name is refused here, as from `--in=`; whether such a port exists is not looked
// at.
std::string port_name(const std::string& name, const std::string& value) {
    if (value.empty())
        throw std::invalid_argument(name + " needs a port name");
    return value;
}

// Digits only, 1 or more, as an unsigned 64-bit number.
std::optional<std::uint64_t> positive_number(const std::string& text) {
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and, for an unsigned type, takes no sign, so " 3", "+3" and "-1"
    // fail at the first character. It stops at the first non-digit without an error, which is why
    // `stop` is compared with `end` below: "12x" would otherwise read as 12.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // A number too large for 64 bits sets `error` and is refused rather than wrapped. Leading
    // zeros pass: "007" is 7.
    if (text.empty() || error != std::errc() || stop != end || number == 0)
        return std::nullopt;
    return number;
}

// "-" passes as a name, since it stands for standard output. Nothing is opened here.
std::string file_name(const std::string& name, const std::string& value) {
    if (value.empty())
        throw std::invalid_argument(name + " needs a file name");
    return value;
}

// Users count channels from 1 and the result counts from 0: "1" gives 0 and "16" gives 15, while
// "0" and "17" are refused. The range check comes before the cast, so the value fits an int.
int channel_from_zero(const std::string& name, const std::string& value) {
    const std::optional<std::uint64_t> channel = positive_number(value);
    if (!channel || *channel > 16)
        throw std::invalid_argument(name + " takes 1 to 16, got \"" + value + '"');
    return static_cast<int>(*channel) - 1;
}

// Unlike a channel, a bar keeps its count from 1, and its only upper bound is the 64-bit range.
std::uint64_t bar_number(const std::string& name, const std::string& value) {
    const std::optional<std::uint64_t> bar = positive_number(value);
    if (!bar)
        throw std::invalid_argument(name + " takes a bar number, 1 or more, got \"" + value + '"');
    return *bar;
}

// Every argument, in the order the usage lines show them.
const argument arguments[] = {
    {kind::option, "--path", "DIR", every_form, occurs::repeats,
     "look for plug-ins first in DIR, a package or an externals folder",
     [](command_line& line, const std::string& name, const std::string& value) {
         // Appending keeps the folders in the order they were given.
         line.search_folders.push_back(plugin_folder_option(name, value));
     }},
    {kind::option, "--describe", "CLASS", play_only, occurs::at_most_once,
     "print the methods and attributes CLASS registers, instead of playing a script",
     [](command_line& line, const std::string&, const std::string& value) { line.describe_class = value; }, nullptr,
     nullptr, "script"},
    {kind::operand, "script", "SCRIPT | -", play_only, occurs::at_most_once,
     "the script to play; - or none (without --describe) reads standard input",
     [](command_line& line, const std::string&, const std::string& value) { line.script = value; }},
    {kind::operand, "MIDI file", "IN.mid", render_only, occurs::required,
     "the Standard MIDI File to render; - reads standard input",
     [](command_line& line, const std::string&, const std::string& value) { line.render.input_name = value; }},
    {kind::option, "-o", "OUT.mid", render_only, occurs::required,
     "write the rendered file to OUT.mid; - writes standard output",
     [](command_line& line, const std::string& name, const std::string& value) {
         line.render.output = file_name(name, value);
     }},
    {kind::option, "--box", "TEXT", render_and_live, occurs::at_most_once,
     "the box each channel plays through: a class and its arguments; in a chain A | B | ... each later box gets "
     "the velocities (one inlet and one outlet), the note numbers (written note:CLASS) or the notes (two of each) "
     "of the box before",
     [](command_line& line, const std::string&, const std::string& value) { box_of(line) = read_box_text(value); },
     "zor.solokey"},
    {kind::option, "--channel", "N", render_and_live, occurs::repeats,
     "play channel N, 1 to 16, through a box; without it, every channel (render: with notes)",
     [](command_line& line, const std::string& name, const std::string& value) {
         // Repeats are kept: `--channel 2 --channel 2` stores 1 twice. With no --channel the list
         // stays empty, as the option has no default.
         channels_of(line).push_back(channel_from_zero(name, value));
     }},
    {kind::option, "--pedal", "sustain|pass", render_and_live, occurs::at_most_once,
     "sustain: the pedal (controller 64) holds the line and does not pass on; pass: it passes on",
     [](command_line& line, const std::string& name, const std::string& value) {
         pedal_of(line) = pedal_mode_named(name, value);
     },
     "sustain"},
    {kind::option, "--name", "CLIENT", live_only, occurs::at_most_once, "the JACK client's name",
     [](command_line& line, const std::string& name, const std::string& value) {
         if (value.empty())
             throw std::invalid_argument(name + " needs a client name");
         line.live.client_name = value;
     },
     "zor.solokey"},
    {kind::option, "--in", "PORT", live_only, occurs::repeats, "connect JACK port PORT, a MIDI source, to the input",
     [](command_line& line, const std::string& name, const std::string& value) {
         line.live.sources.push_back(port_name(name, value));
     }},
    {kind::option, "--out", "PORT", live_only, occurs::repeats,
     "connect the output to JACK port PORT, a MIDI destination",
     [](command_line& line, const std::string& name, const std::string& value) {
         line.live.destinations.push_back(port_name(name, value));
     }},
    {kind::option, "--svg", "FILE", render_only, occurs::at_most_once, "draw a piano roll of the render to FILE",
     [](command_line& line, const std::string& name, const std::string& value) {
         line.render.svg = file_name(name, value);
     }},
    {kind::option, "--from", "BAR", render_only, occurs::at_most_once,
     "the piano roll starts with bar BAR (bars count from 1)",
     [](command_line& line, const std::string& name, const std::string& value) {
         // The order of the two bars cannot be checked here, because --to may come before or after
         // --from; check_complete compares them once both are in.
         line.render.piano_roll.first_bar = bar_number(name, value);
     },
     nullptr, "--svg"},
    {kind::option, "--to", "BAR", render_only, occurs::at_most_once, "the piano roll ends with bar BAR",
     [](command_line& line, const std::string& name, const std::string& value) {
         line.render.piano_roll.last_bar = bar_number(name, value);
     },
     nullptr, "--svg"},
    {kind::request, "--help", "", every_form, occurs::repeats, "print the help and exit",
     [](command_line& line, const std::string&, const std::string&) { line.request = command_request::help; }, nullptr,
     nullptr, nullptr, "-h"},
    {kind::request, "--version", "", every_form, occurs::repeats, "print the version and exit",
     [](command_line& line, const std::string&, const std::string&) {
         // The --help row assigns without a test and this one replaces nothing but `run`, so
         // `--version --help` and `--help --version` both end as help.
         if (line.request == command_request::run) // --help wins, whichever comes first
             line.request = command_request::version;
     }},
};

// Taken from the table, so the array of given flags grows with each new row.
constexpr std::size_t argument_count = std::size(arguments);

struct form_text {
    const char* subcommand; // empty for the form without one
    const char* summary;
};

// Indexed by command_form in text_of, so the entries must stand in the order of that enum: play,
// render, live.
const form_text forms[] = {
    {"", "Plays a script against plug-ins loaded into the stand-in host, or describes a class."},
    {"render", "Renders a MIDI file to its monophonic line: each channel's notes go through a box of\n"
               "their own, and what the box sends replaces them."},
    {"live", "Plays live as a JACK client: each channel's note events go through a box of their own\n"
             "(ch1 to ch16), and what the box sends leaves in the same cycle; every other event passes\n"
             "through. Standard input takes script lines while it plays; quit, SIGINT or SIGTERM stops it."},
};

const form_text& text_of(command_form form) {
    return forms[static_cast<std::size_t>(form)];
}

// The forms chosen by a word. find_subcommand, not_for and help_text walk this list, so a new
// subcommand must be added here as well as to `forms`.
constexpr command_form subcommand_forms[] = {command_form::render, command_form::live};

constexpr const char* end_of_options = "--";

// "-" alone is an operand: standard input or output.
bool is_option(const std::string& word) {
    // "--" counts as an option by this test, so callers compare a word with end_of_options first.
    // An empty word is an operand.
    return word.size() > 1 && word[0] == '-';
}

// An option as written: "--box=TEXT" is the name "--box" with its value; any other word is a name
// alone, its value (if it takes one) the next word.
struct option_word {
    std::string name;
    // No value and an empty value differ: "--box" takes the next word, while "--box=" has the
    // empty string as its value and leaves the next word alone.
    std::optional<std::string> value;
};

option_word option_word_of(const std::string& word) {
    const std::size_t equals = word.find('=');
    // Just long names split at '=', and at the first one: "--box=a=b" gives "--box" and "a=b".
    // "-o=x" stays whole and is then an unknown option.
    if (word.rfind("--", 0) != 0 || equals == std::string::npos)
        return {word, std::nullopt};
    return {word.substr(0, equals), word.substr(equals + 1)};
}

const argument* option_named(const std::string& name) {
    // Operands are skipped because their `name` is a description for messages, not something to
    // type.
    for (const argument& a : arguments)
        if (a.type != kind::operand && (name == a.name || (a.short_name && name == a.short_name)))
            return &a;
    return nullptr;
}

// The argument of that name, which the table holds.
const argument& argument_named(const char* name) {
    // The result is dereferenced without a test for the end, so a `needs` or `excludes` must match
    // the name of a row. The names are compared as strings, since equal literals need not share an
    // address.
    return *std::find_if(std::begin(arguments), std::end(arguments),
                         [&](const argument& a) { return std::string(a.name) == name; });
}

std::size_t index_of(const argument& a) {
    // The position comes from the address, so `a` must be a reference into the table itself, never
    // a copy of a row.
    return static_cast<std::size_t>(&a - std::begin(arguments));
}

const argument* operand_of(command_form form) {
    // Finds the first operand row of the form: the script for play, the MIDI file for render, and
    // none for live. A form has room for one operand, as a second row would never be found.
    const argument* found = std::find_if(std::begin(arguments), std::end(arguments), [&](const argument& a) {
        return a.type == kind::operand && (a.forms & bit_of(form));
    });
    return found == std::end(arguments) ? nullptr : found;
}

struct subcommand_at {
    std::size_t index;
    command_form form;
};

// Where the subcommand stands, if there is one: the first word that is neither an option nor the
// value of one, before the end of the options. An unknown option is taken to have no value:
// reading the arguments stops there.
std::optional<subcommand_at> find_subcommand(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == end_of_options)
            return std::nullopt;
        if (is_option(args[i])) {
            const option_word word = option_word_of(args[i]);
            const argument* a = option_named(word.name);
            // The next word is this option's value, so it cannot be the subcommand: `--describe
            // render` asks for a class named render. This skip must agree with how
            // read_command_line consumes values, or the two passes would disagree about which word
            // is which.
            if (a && a->type == kind::option && !word.value)
                ++i;
        } else {
            for (const command_form form : subcommand_forms)
                if (args[i] == text_of(form).subcommand)
                    return subcommand_at{i, form};
            // The first operand settles the matter: in `song.txt render` the form stays play, and
            // the second word is then refused as one script too many.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Why an option does not go with the form: "--svg does not go with live", "--box goes with
// render and live only".
std::string not_for(const argument& a, command_form form) {
    // Under a subcommand the message names that subcommand. The play form has no word to name, so
    // the message lists the forms that do take the option.
    if (form != command_form::play)
        return std::string(a.name) + " does not go with " + text_of(form).subcommand;
    std::string forms_text;
    for (const command_form f : subcommand_forms)
        if (a.forms & bit_of(f))
            forms_text += (forms_text.empty() ? "" : " and ") + std::string(text_of(f).subcommand);
    return std::string(a.name) + " goes with " + forms_text + " only";
}

// An operand shows its value alone, "IN.mid"; an option shows both parts, "-o OUT.mid".
std::string core_of(const argument& a) {
    return a.type == kind::operand ? a.value : std::string(a.name) + ' ' + a.value;
}

// Brackets mark what may be left out: "-o OUT.mid", "[--path DIR]...", "[--svg FILE]".
std::string usage_of(const argument& a) {
    switch (a.how) {
    case occurs::required:
        return core_of(a);
    case occurs::repeats:
        return '[' + core_of(a) + "]...";
    case occurs::at_most_once:
        break;
    }
    return '[' + core_of(a) + ']';
}

// What names the argument: "a script", "--describe".
std::string mention_of(const argument& a) {
    return a.type == kind::operand ? std::string("a ") + a.name : a.name;
}

// What the arguments given still lack, once all of them are read.
void check_complete(const command_line& line, const bool (&given)[argument_count]) {
    const std::string subcommand = text_of(line.form).subcommand;
    // Goes in table order and stops at the first problem, so a bare `render` is told that it needs
    // a MIDI file, not that it also lacks -o.
    for (std::size_t k = 0; k < argument_count; ++k) {
        const argument& a = arguments[k];
        if (!(a.forms & bit_of(line.form)))
            continue;
        // `subcommand` is never empty in this message, because the required rows belong to render.
        if (a.how == occurs::required && !given[k])
            throw usage_error(subcommand + " needs " +
                                  (a.type == kind::operand ? std::string("a ") + a.name : usage_of(a)),
                              line.form);
        // Looks at what was typed, not at stored values: `--from 3` without --svg is refused with
        // "--from needs --svg".
        if (a.needs && given[k] && !given[index_of(argument_named(a.needs))])
            throw usage_error(std::string(a.name) + " needs " + a.needs, line.form);
        if (a.excludes && given[k] && given[index_of(argument_named(a.excludes))])
            throw usage_error(std::string(a.name) + " does not go with " + mention_of(argument_named(a.excludes)),
                              line.form);
    }
    const piano_roll_options& bars = line.render.piano_roll;
    // Equal bars pass and show a single bar; either bound may be missing. `--from 9 --to 4` is
    // refused.
    if (bars.first_bar && bars.last_bar && *bars.first_bar > *bars.last_bar)
        throw usage_error("--from " + std::to_string(*bars.first_bar) + " comes after --to " +
                              std::to_string(*bars.last_bar),
                          line.form);
}

} // namespace

// The form has to be known before any option is read, because it decides which options are allowed
// and where their values are stored, yet options may stand before the subcommand. Hence the
// separate search ahead of the main loop.
command_line read_command_line(const std::vector<std::string>& args) {
    command_line line;
    const std::optional<subcommand_at> subcommand = find_subcommand(args);
    if (subcommand)
        line.form = subcommand->form;
    const unsigned form = bit_of(line.form);

    bool given[argument_count] = {};
    // The one way a typed value reaches its store function: it refuses a forbidden repeat, marks
    // the row as given and adds the form to a refusal. Just std::invalid_argument is translated;
    // other exceptions pass through.
    const auto take = [&](const argument& a, const std::string& value) {
        const std::size_t k = index_of(a);
        if (given[k] && a.how != occurs::repeats)
            throw usage_error(a.type == kind::operand ? std::string("more than one ") + a.name
                                                      : std::string(a.name) + " is given twice",
                              line.form);
        given[k] = true;
        try {
            a.store(line, a.name, value);
        } catch (const std::invalid_argument& e) {
            throw usage_error(e.what(), line.form);
        }
    };

    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Without this skip the word "render" would be taken as the MIDI file.
        if (subcommand && i == subcommand->index)
            continue;
        const std::string& word = args[i];
        // Just the first "--" ends the options; a later one is an operand, so `-- --` plays a
        // script named "--".
        if (!options_ended && word == end_of_options) {
            options_ended = true;
            continue;
        }
        if (options_ended || !is_option(word)) {
            const argument* operand = operand_of(line.form);
            if (!operand)
                throw usage_error(
                    "unexpected \"" + word + "\": " + text_of(line.form).subcommand + " takes options only", line.form);
            take(*operand, word);
            continue;
        }
        const option_word option = option_word_of(word);
        const argument* a = option_named(option.name);
        if (!a)
            throw usage_error("unknown option " + option.name, line.form);
        // Tested before the value is looked for, so `live --svg` is told that the option does not
        // go with live, not that a value is missing.
        if (!(a->forms & form))
            throw usage_error(not_for(*a, line.form), line.form);
        if (a->type == kind::request) {
            if (option.value)
                throw usage_error(std::string(a->name) + " takes no value", line.form);
            // The empty value is a placeholder that the request rows ignore. Their rows are marked
            // `repeats`, so giving --help twice is no error.
            take(*a, {});
        } else if (option.value) {
            take(*a, *option.value);
        } else if (i + 1 == args.size()) {
            throw usage_error(option.name + " needs a value", line.form);
        } else {
            // The next word is taken whatever it looks like, even "--" or one that starts with
            // '-'. This is what lets "-" follow -o.
            take(*a, args[++i]);
        }
    }

    // Placed after the loop and before check_complete: `render --help` is answered without a MIDI
    // file, but an unknown option beside it is still an error.
    if (line.request != command_request::run)
        return line;
    check_complete(line, given);
    // Defaults go in after the checks and leave the flags alone, so they never count as given.
    // They run through the same store functions but outside `take`, so a default must be a value
    // its own row accepts: a refusal here would not become a usage_error.
    for (std::size_t k = 0; k < argument_count; ++k)
        if (arguments[k].default_value && !given[k] && (arguments[k].forms & form))
            arguments[k].store(line, arguments[k].name, arguments[k].default_value);
    // Not a default_value in the table, because it depends on a second argument: with --describe
    // the script must stay unset.
    if (line.form == command_form::play && !line.script && !line.describe_class)
        line.script = "-";
    return line;
}

std::string subcommand_of(command_form form) {
    return text_of(form).subcommand;
}

std::string usage_arguments(command_form form) {
    std::vector<const argument*> shown;
    for (const argument& a : arguments)
        if ((a.forms & bit_of(form)) && a.type != kind::request)
            shown.push_back(&a);
    std::string text;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const argument& a = *shown[k];
        text += text.empty() ? "" : " ";
        // Two arguments that exclude each other are one choice.
        if (a.excludes && k + 1 < shown.size() && std::string(shown[k + 1]->name) == a.excludes) {
            text += '[' + core_of(a) + " | " + core_of(*shown[++k]) + ']';
            continue;
        }
        text += usage_of(a);
    }
    return text;
}

std::string usage_line(command_form form) {
    std::string line = "usage: orvel-host";
    // Tests the first character: play's subcommand is an empty string, not null, and must not
    // leave a double space.
    if (*text_of(form).subcommand)
        line += std::string(" ") + text_of(form).subcommand;
    return line + ' ' + usage_arguments(form);
}

std::string form_summary(command_form form) {
    return text_of(form).summary;
}

std::string option_conventions() {
    return "An option's value is the word after it or follows '=' (--box=TEXT); -- ends the options.";
}

std::vector<argument_entry> argument_entries(command_form form) {
    std::vector<argument_entry> entries;
    for (const argument& a : arguments) {
        if (!(a.forms & bit_of(form)))
            continue;
        argument_entry entry;
        // An operand's names stay empty, so that its heading is the value alone.
        if (a.type != kind::operand)
            entry.names = a.short_name ? std::string(a.short_name) + ", " + a.name : a.name;
        entry.value = a.value;
        entry.help = a.help;
        // Requests are marked `repeats` too, but merely to tolerate a second --help, so the note
        // is kept to real options.
        if (a.type == kind::option && a.how == occurs::repeats)
            entry.help += " (may be repeated)";
        if (a.default_value)
            entry.help += std::string(" (default: ") + a.default_value + ')';
        if (a.type == kind::operand)
            entries.insert(entries.begin(), std::move(entry));
        else
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string help_text(command_form form) {
    const std::vector<argument_entry> entries = argument_entries(form);
    std::size_t width = 0;
    // The widest heading sets the column. For play that is "--describe CLASS" with 16 characters,
    // so "--version" with 9 is followed by 16 - 9 + 2 = 9 spaces. As no heading exceeds the width,
    // the unsigned subtraction below cannot wrap.
    for (const argument_entry& entry : entries)
        width = std::max(width, entry.heading().size());

    std::string text = usage_line(form) + '\n';
    if (form == command_form::play) {
        // Seven spaces replace the seven characters of "usage: " on the other forms' lines, so the
        // program names line up. The text must match the prefix that usage_line writes.
        const std::string indent(std::string("usage: ").size(), ' ');
        for (const command_form other : subcommand_forms)
            text += indent + usage_line(other).substr(indent.size()) + '\n';
    }
    text += '\n' + form_summary(form) + '\n';
    if (form == command_form::play) {
        text += "orvel-host render renders a MIDI file and orvel-host live plays live as a JACK client;\n"
                "each lists its own options with --help.\n";
    }
    text += '\n';
    for (const argument_entry& entry : entries) {
        const std::string left = entry.heading();
        text += "  " + left + std::string(width - left.size() + 2, ' ') + entry.help + '\n';
    }
    return text + '\n' + option_conventions() + '\n';
}

std::string version_text() {
    // The version macro must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    return "orvel-host " ORVEL_RUNNER_VERSION "\n";
}

} // namespace orvel_runner
