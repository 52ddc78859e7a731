#pragma once

// An object that sets its own attribute: up and down move the octave as a message or the
// attribute editor would, and the setter says where it is.

#include "kelm/kelm.h"

#include <cstdint>

namespace guide {

namespace kelm = qnw::kelm;

class octaver : public kelm::object<octaver> {
public:
    kelm::inlet<> input{this, "A note number; up and down move the octave"};
    kelm::outlet<> output{this, "The note number, moved by the octave"};

    kelm::attribute<std::int32_t, kelm::threadsafe::no> octave{
        this,
        "octave",
        0,
        kelm::title{"Octave"},
        kelm::description{"How many octaves a note moves, from -4 to 4."},
        kelm::range{-4, 4},
        kelm::setter{[this](const kelm::atoms& args) -> kelm::atoms {
            cout << "octave " << kelm::to_int32(args.front()) << kelm::endl;
            return args;
        }}};

    kelm::message<> number{this, "number", kelm::description{"A note number, sent on moved by @octave octaves."},
                           [this](const kelm::atoms& args) -> kelm::atoms {
                               output.send(kelm::to_int32(args.front()) + 12 * octave.get());
                               return {};
                           }};

    kelm::message<> up{this, "up", kelm::description{"One @octave higher, up to the top of the range."},
                       [this](const kelm::atoms&) -> kelm::atoms {
                           octave = kelm::atoms{octave.get() + 1};
                           return {};
                       }};
};

} // namespace guide
