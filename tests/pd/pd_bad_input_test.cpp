// Bad input in Debian's Pd: bad creation arguments, malformed lists, messages in the wrong
// place. Each gives its error on Pd's console as an error line where the stand-in host's console
// shows one, and Pd plays on: the note after it prints, and the patch runs to its `pd quit`.

#include "pd_session.h"

#include <ostream>
#include <string>
#include <vector>

namespace zor::testing {
namespace {

struct bad_input {
    const char* name;
    const char* script; // the bad line, then a note that must still sound
};

void PrintTo(const bad_input& input, std::ostream* out) {
    *out << input.name;
}

class BadInput : public PdSession, public ::testing::WithParamInterface<bad_input> {};

TEST_P(BadInput, ShowsTheObjectsErrorOnPdsConsoleAndPdPlaysOn) {
    const both_runs runs = play_in_both(GetParam().name, GetParam().script);
    EXPECT_TRUE(same_transcripts(runs.runner_transcript, runs.pd_transcript)) << runs.pd.standard_error;
    ASSERT_GE(runs.pd_transcript.size(), 2u);
    EXPECT_EQ(runs.pd_transcript.back(), runs.runner_transcript.back()) << "the note after the bad line";
}

INSTANTIATE_TEST_SUITE_P(
    Pd, BadInput,
    ::testing::Values(bad_input{"attribute_the_class_does_not_have", "new k zor.solokey @nosuch 1\n"
                                                                     "send k 0 list 60 100\n"},
                      // A mode given by name is no mode: the host makes 0 of a symbol, as it does for a message.
                      bad_input{"mode_given_by_name", "new k zor.solokey @priority foo\n"
                                                      "get k priority\n"
                                                      "send k 0 list 60 100\n"},
                      bad_input{"velocity_curve_attribute_without_a_value", "new v zor.velocurve @curve\n"
                                                                            "get v curve\n"
                                                                            "send v 0 int 64\n"},
                      bad_input{"list_of_three_numbers", "new k zor.solokey\n"
                                                         "send k 0 list 60 100 1\n"
                                                         "send k 0 list 60 100\n"},
                      bad_input{"list_of_one_number", "new k zor.solokey\n"
                                                      "send k 0 list 60\n"
                                                      "send k 0 list 60 100\n"}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return std::string(info.param.name); });

// The transcript with the words of each error left out.
std::vector<std::string> without_error_words(std::vector<std::string> transcript) {
    for (std::string& line : transcript)
        if (line.rfind("error: ", 0) == 0)
            line = "error: ...";
    return transcript;
}

// Messages that Pd may refuse in its own words before the object sees them: a word into the
// right inlet, which takes numbers, and a message the class has no method for.
class RefusedMessage : public PdSession, public ::testing::WithParamInterface<bad_input> {};

TEST_P(RefusedMessage, IsAnErrorLineOnPdsConsoleAndPdPlaysOn) {
    const both_runs runs = play_in_both(GetParam().name, GetParam().script);
    EXPECT_EQ(errors_of(runs.pd_transcript).size(), 1u) << runs.pd.standard_error;
    EXPECT_TRUE(same_transcripts(without_error_words(runs.runner_transcript), without_error_words(runs.pd_transcript)));
}

INSTANTIATE_TEST_SUITE_P(Pd, RefusedMessage,
                         ::testing::Values(bad_input{"symbol_into_the_velocity_inlet", "new k zor.solokey\n"
                                                                                       "send k 1 symbol loud\n"
                                                                                       "send k 0 list 60 100\n"},
                                           bad_input{"word_into_the_velocity_inlet", "new k zor.solokey\n"
                                                                                     "send k 1 loud\n"
                                                                                     "send k 0 list 60 100\n"},
                                           bad_input{"message_the_class_does_not_know", "new k zor.solokey\n"
                                                                                        "send k 0 nosuchmessage 1\n"
                                                                                        "send k 0 list 60 100\n"}),
                         [](const ::testing::TestParamInfo<bad_input>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor::testing
