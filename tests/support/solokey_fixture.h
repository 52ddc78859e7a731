#pragma once

// A patch with zor.solokey boxes in the stand-in host. The class is compiled into the test
// program and registered the way the plug-in registers it, so a test can look inside a box
// (its note store and voice) as well as play it from outside.

#include "solokey.h"

#include "host_session.h"
#include "kelm_objects.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zor::testing {

inline solokey& objectOf(orvel_host::t_object* box) {
    return qnw::kelm::testing::object_of<solokey>(box);
}

// "V x" and "N x" for what a box sends out of its velocity and note outlets, joined with ", ".
inline std::string sent(const std::vector<orvel_host::sent_value>& values, orvel_host::t_object* box) {
    std::string line;
    for (const auto& value : values) {
        if (value.box != box)
            continue;
        if (!line.empty())
            line += ", ";
        line += value.outlet == 0 ? "N " : "V ";
        line += std::to_string(value.value);
    }
    return line.empty() ? "-" : line;
}

class SolokeyTest : public orvel_host::testing::RecordingSession {
protected:
    static void SetUpTestSuite() {
        RecordingSession::SetUpTestSuite();
        qnw::kelm::testing::registered<solokey>("source/projects/zor.solokey/zor.solokey.cpp", "solokey");
    }

    static orvel_host::t_object* newBox(const std::string& arguments = "") {
        return newBoxOf("zor.solokey", arguments);
    }

    // Delivers one message and answers what the box sent because of it.
    std::string deliver(orvel_host::t_object* box, long inlet, const std::string& selector, const std::string& args,
                        orvel_host::thread from = orvel_host::thread::main) {
        recorder->clear();
        orvel_host::send(box, inlet, selector, orvel_host::parse_atoms(args), from);
        return sent(recorder->values(), box);
    }

    std::string note(orvel_host::t_object* box, long value) { return deliver(box, 0, "int", std::to_string(value)); }

    std::string play(orvel_host::t_object* box, long note_number, long velocity) {
        return deliver(box, 0, "list", std::to_string(note_number) + " " + std::to_string(velocity));
    }

    orvel_host::t_atom_long attribute(orvel_host::t_object* box, const std::string& name) {
        const auto value = orvel_host::get_attribute(box, name);
        EXPECT_EQ(value.size(), 1u);
        return value.empty() ? -1000 : qnw::orvel::atom_getlong(&value.front());
    }
};

} // namespace zor::testing
