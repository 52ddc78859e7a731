#pragma once

// zor.velocurve: a velocity curve for keyboard players, as an object.
//
// A velocity arrives on the inlet (an integer, or a float, which is shaped as it is, not cut to
// an integer first) and the shaped velocity leaves the outlet at once, on the delivering thread
// (see VelocityCurve.h). The three attributes are read as they stand when a velocity arrives;
// being `threadsafe::no`, a value set off the main thread takes effect at the host's next
// main-loop turn. Nothing is locked: the attributes and the last output are single atomics.

#include "VelocityCurve.h"

#include "kelm/kelm.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zor {

namespace kelm = qnw::kelm;

inline const std::vector<std::string> velocity_mode_range{"Curve", "Fixed"};

class velocurve : public kelm::object<velocurve> {
public:
    static constexpr const char* class_description =
        "Velocity curve for keyboard players. Bends the velocity of every note by a curve, or replaces it with one "
        "fixed velocity; note-offs pass unchanged.";
    static constexpr const char* class_tags = "tessel, MIDI";
    static constexpr const char* class_author = "Quillonworks";
    static constexpr const char* class_related = "zor.solokey";

    // No velocity has left the outlet yet.
    static constexpr std::int32_t nothing_sent = -1;
    std::atomic<std::int32_t> last_output{nothing_sent};

    kelm::inlet<> velocity_inlet{this, "MIDI velocity, bang, reset", ""};
    kelm::outlet<> velocity_outlet{this, "Shaped MIDI velocity", "", 1};

    kelm::attribute<VelocityMode, kelm::threadsafe::no> mode{
        this,
        "mode",
        VelocityMode::curve,
        kelm::title{"Mode"},
        kelm::description{"How a velocity is shaped. Mode 0 bends it by the @curve attribute, Mode 1 replaces it "
                          "with the @fixed attribute."},
        velocity_mode_range};

    kelm::attribute<double, kelm::threadsafe::no> curve{
        this,
        "curve",
        0.0,
        kelm::title{"Curve"},
        kelm::description{"The bend of the curve, from -1 to 1. 0 is linear, positive values lift soft playing, "
                          "negative values press it down."},
        kelm::range{-1.0, 1.0}};

    kelm::attribute<std::int32_t, kelm::threadsafe::no> fixed{
        this,
        "fixed",
        100,
        kelm::title{"Fixed Velocity"},
        kelm::description{"The velocity every note gets in Mode 1, from 1 to 127."},
        kelm::range{1, 127}};

    kelm::message<> number_message{this, "number",
                                   kelm::description{"MIDI velocity input. 0 or less is a note-off and gives 0."},
                                   [this](const kelm::atoms& args) -> kelm::atoms {
                                       if (args.empty()) // only a direct call can send none
                                           return {};
                                       const kelm::atom& in = args.front();
                                       const double velocity = in.type() == qnw::orvel::atomtype_float
                                                                   ? static_cast<double>(qnw::orvel::atom_getfloat(&in))
                                                                   : static_cast<double>(qnw::orvel::atom_getlong(&in));
                                       if (std::isnan(velocity)) {
                                           cerr << "velocity must be a number" << kelm::endl;
                                           return {};
                                       }
                                       send(shapeVelocity(velocity, mode.get(), curve.get(), fixed.get()));
                                       return {};
                                   }};

    kelm::message<> bang{this, "bang",
                         kelm::description{"Send the last shaped velocity again. Before the first there is none."},
                         [this](const kelm::atoms&) -> kelm::atoms {
                             if (const std::int32_t last = last_output.load(); last != nothing_sent)
                                 velocity_outlet.send(last);
                             return {};
                         }};

    kelm::message<> reset{this, "reset",
                          kelm::description{"Put the attributes @mode @curve and @fixed back to their defaults."},
                          [this](const kelm::atoms&) -> kelm::atoms {
                              mode.reset();
                              curve.reset();
                              fixed.reset();
                              return {};
                          }};

private:
    void send(std::int32_t velocity) {
        last_output.store(velocity);
        velocity_outlet.send(velocity);
    }
};

} // namespace zor
