/*
 * Reads the first atom of a number message as a 32-bit integer and sends it on, one higher, before
 * the handler returns.
 */
#pragma once

// The smallest object: one inlet, one outlet, one message.

#include "kelm/kelm.h"

namespace guide {

namespace kelm = qnw::kelm;

class plusone : public kelm::object<plusone> {
public:
    kelm::inlet<> input{this, "A number"};
    kelm::outlet<> output{this, "The number plus one"};

    kelm::message<> number{this, "number", kelm::description{"Send the number plus one."},
                           [this](const kelm::atoms& args) -> kelm::atoms {
                               output.send(kelm::to_int32(args.front()) + 1);
                               // Empty because the result leaves through the outlet, not as a
                               // reply.
                               return {};
                           }};
};

} // namespace guide
