#pragma once

// The classes the tests play in Pd, with the inlets and outlets each declares; the binding adds
// the attribute outlet on the right.

#include <map>
#include <string>

namespace zor::testing {

struct box_shape {
    int inlets;
    int outlets;
};

inline const std::map<std::string, box_shape> played_classes = {
    {"zor.solokey", {2, 2}},
    {"zor.velocurve", {1, 1}},
};

} // namespace zor::testing
