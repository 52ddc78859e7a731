#pragma once

// A kelm class that probes the Pd binding: two inlets and two outlets, an argument that can
// refuse the creation, an attribute, and messages that tell which inlet they came in by, send
// out of both outlets, post a line and throw.

#include "kelm/kelm.h"

#include <cstdint>
#include <stdexcept>

namespace qnw::kelm::pd_probes {

struct pd_probe : object<pd_probe> {
    static constexpr const char* class_description = "Probes the Pd binding.";
    static inline int destroyed = 0;

    inlet<> left{this, "left: numbers and messages"};
    inlet<> right{this, "right: numbers"};
    outlet<> first{this, "the value"};
    outlet<> second{this, "the inlet"};
    argument refusal{this, "refusal", "refuse refuses the creation", false, "symbol", [](const atom& a) {
                         if (symbol{a} == symbol{"refuse"})
                             throw std::runtime_error("refused: 100% sure");
                     }};
    attribute<std::int32_t, threadsafe::no> level{
        this, "level", 3, title{"Level"}, description{"A level, 0 to 10."}, range{0, 10}};

    // Sends the inlet first, then the value, as an integer.
    message<> number{this, "number", "A number into either inlet.", [this](const atoms& args) -> atoms {
                         second.send(orvel::proxy_getinlet(host_handle()));
                         first.send(static_cast<orvel::t_atom_long>(args.front()));
                         return {};
                     }};
    message<> both{this, "both", "Sends 2 out of the right outlet, then 1 out of the left.",
                   [this](const atoms&) -> atoms {
                       second.send(2);
                       first.send(1);
                       return {};
                   }};
    message<> poke{this, "poke", "Posts a line.", [this](const atoms&) -> atoms {
                       cout << "poked " << 100 << "%" << endl;
                       return {};
                   }};
    message<> fail{this, "fail", "Throws.", [](const atoms&) -> atoms { throw std::runtime_error("failed"); }};

    ~pd_probe() override { ++destroyed; }
};

} // namespace qnw::kelm::pd_probes
