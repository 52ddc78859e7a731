// The manual page: made from the command line's table, as --help is, and shown by man as the
// build wrote it (where the platform has manual pages).

#include "command_line/command_line.h"
#include "command_line/manual_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using orvel_runner::argument_entry;
using orvel_runner::command_form;

// Every line of the text, without the blanks that lead it.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        lines.push_back(start == std::string::npos ? "" : line.substr(start));
    }
    return lines;
}

TEST(ManualPage, IsRoffWhoseTextLinesStartAsNoRequest) {
    const std::string page = orvel_runner::manual_page();
    ASSERT_EQ(page.rfind(".TH ORVEL-HOST 1 ", 0), 0u);
    for (const std::string& line : lines_of(page)) {
        if (line.empty() || line[0] != '.')
            continue;
        const std::string request = line.substr(0, line.find(' '));
        EXPECT_TRUE(request == ".TH" || request == ".SH" || request == ".SS" || request == ".TP" || request == ".PP" ||
                    request == ".br" || request == ".nh" || request == ".ad")
            << line;
    }
    EXPECT_EQ(page.find("--"), std::string::npos) << "a dash that roff would print as a hyphen";
}

#ifndef _WIN32

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What man prints for the page, wide enough that no line wraps, and what it warns about.
struct shown_page {
    int status;
    std::string text;
    std::string warnings;
};

shown_page show(const std::string& page) {
    const std::filesystem::path warnings =
        std::filesystem::temp_directory_path() / ("zor-man-warnings-" + std::to_string(std::random_device{}()));
    const std::string command = std::string("MANWIDTH=1000 MANPAGER=cat '") + MAN_PROGRAM + "' --warnings -l '" + page +
                                "' 2>'" + warnings.string() + "'";
    shown_page shown{-1, {}, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            shown.text.append(buffer, n);
        const int status = ::pclose(pipe);
        shown.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream in(warnings);
    shown.warnings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(warnings);
    return shown;
}

// The page the build made: man shows it without a warning, with the usage of every form and
// every argument the help of its form lists, each with its help text.
TEST(ManualPage, ManShowsEveryFormAndArgumentOfTheHelp) {
    if (*MAN_PROGRAM == '\0')
        GTEST_SKIP() << MAN_MISSING;
    const shown_page shown = show(MANUAL_PAGE);
    ASSERT_EQ(shown.status, 0) << shown.warnings;
    EXPECT_EQ(shown.warnings, "");
    const std::vector<std::string> lines = lines_of(shown.text);
    EXPECT_TRUE(has_line(lines, "orvel-host - play scripts, render MIDI files and play live through plug-ins in the "
                                "stand-in Orvel host"))
        << shown.text;
    for (const command_form form : orvel_runner::every_form) {
        const std::string subcommand = orvel_runner::subcommand_of(form);
        const std::string command = subcommand.empty() ? "orvel-host" : "orvel-host " + subcommand;
        EXPECT_TRUE(has_line(lines, command + ' ' + orvel_runner::usage_arguments(form))) << command;
        EXPECT_TRUE(has_line(lines, command)) << "a section for " << command;
        for (const argument_entry& entry : orvel_runner::argument_entries(form)) {
            const auto at = std::find(lines.begin(), lines.end(), entry.heading());
            // A short name's help stands beside it.
            const bool beside = has_line(lines, entry.heading() + ' ' + entry.help);
            ASSERT_TRUE(at != lines.end() || beside) << command << ": " << entry.heading();
            if (!beside) {
                EXPECT_EQ(at + 1 == lines.end() ? "" : *(at + 1), entry.help) << command << ": " << entry.heading();
            }
        }
    }
    EXPECT_NE(shown.text.find("Try 'orvel-host --help'."), std::string::npos) << "the usage errors' last line";
}

#endif

} // namespace
