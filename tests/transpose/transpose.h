#pragma once

// zor.transpose, an object of the tests: a number comes in, and leaves moved by a number of
// semitones. It has the shape of a velocity curve, one inlet and one outlet, so a chain gives it
// velocities unless its text says it takes note numbers (`note:zor.transpose`): the tests of
// chains play it both ways. It is built as every plug-in is, but is no part of the package.

#include "kelm/kelm.h"

#include <cstdint>

namespace zor::testing {

namespace kelm = qnw::kelm;

class transpose : public kelm::object<transpose> {
public:
    static constexpr const char* class_description =
        "Moves a note number by a number of semitones. An object of the tests, no part of the package.";

    kelm::inlet<> input{this, "A note number"};
    kelm::outlet<> output{this, "The note number moved"};

    kelm::attribute<std::int32_t, kelm::threadsafe::no> semitones{
        this,
        "semitones",
        0,
        kelm::title{"Semitones"},
        kelm::description{"How far a number moves, from -127 down to 127 up."},
        kelm::range{-127, 127}};

    kelm::message<> number{this, "number", kelm::description{"Send the number moved by the @semitones attribute."},
                           [this](const kelm::atoms& args) -> kelm::atoms {
                               if (args.empty()) // only a direct call can send none
                                   return {};
                               output.send(kelm::to_int32(args.front()) + semitones.get());
                               return {};
                           }};
};

} // namespace zor::testing
