// The first messages of the note path that a new box gets, delivered through the host's
// real-time deliveries on a thread that has never delivered before (an audio thread's first
// cycle), allocate nothing and make the box send what the same messages sent with send() make
// it send. Each test is the first in its program to play its class, so what the plug-in would
// allocate on first use would be counted here.

#include "allocation_counter.h"
#include "host_session.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zor::testing {
namespace {

using orvel_host::t_atom;
using orvel_host::t_atom_long;
using orvel_host::t_object;
using orvel_host::t_symbol;

// One message into one inlet.
struct message {
    long inlet;
    std::string selector;
    std::vector<t_atom> atoms;
};

// What left the outlets, in order, kept in fixed room so that recording allocates nothing.
class fixed_recorder {
public:
    fixed_recorder() {
        orvel_host::observe_outlets([this](const orvel_host::sent_value& v) {
            if (count_ < sent_.size())
                sent_[count_++] = {v.outlet, v.value};
        });
    }
    ~fixed_recorder() { orvel_host::observe_outlets(nullptr); }
    fixed_recorder(const fixed_recorder&) = delete;
    fixed_recorder& operator=(const fixed_recorder&) = delete;

    // Outlet and value of each, and empties the record.
    std::vector<std::pair<long, t_atom_long>> take() {
        std::vector<std::pair<long, t_atom_long>> values(sent_.begin(), sent_.begin() + count_);
        count_ = 0;
        return values;
    }

private:
    std::array<std::pair<long, t_atom_long>, 64> sent_{};
    std::size_t count_ = 0;
};

class FirstDelivery : public orvel_host::testing::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
        recorder.emplace();
    }
    void TearDown() override {
        recorder.reset();
        HostSession::TearDown();
    }

    // Plays the messages into a new box of the class, on a fresh thread through inlet handles,
    // then into another through send(): each must send the same, and the first allocate nothing.
    void expectRealtimeAsSent(const std::string& class_name, const std::string& arguments,
                              const std::vector<message>& messages) {
        t_object* realtime_box = newBox(class_name, arguments);
        ASSERT_NE(realtime_box, nullptr);

        // Everything found and interned beforehand, as a caller on an audio thread does.
        struct prepared {
            orvel_host::inlet_handle to;
            t_symbol* selector;
            std::vector<t_atom> atoms;
        };
        std::vector<prepared> steps;
        for (const message& m : messages)
            steps.push_back(
                {orvel_host::inlet_of(realtime_box, m.inlet), qnw::orvel::gensym(m.selector.c_str()), m.atoms});
        t_symbol* const int_selector = qnw::orvel::gensym("int");
        t_symbol* const float_selector = qnw::orvel::gensym("float");

        std::size_t allocated = 0;
        std::thread audio([&] {
            const std::size_t before = allocations();
            for (prepared& step : steps) {
                if (step.selector == int_selector)
                    orvel_host::deliver(step.to, qnw::orvel::atom_getlong(step.atoms.data()));
                else if (step.selector == float_selector)
                    orvel_host::deliver_float(step.to, qnw::orvel::atom_getfloat(step.atoms.data()));
                else
                    orvel_host::deliver(step.to, step.selector, static_cast<long>(step.atoms.size()),
                                        step.atoms.data());
            }
            allocated = allocations() - before;
        });
        audio.join();
        const auto delivered = recorder->take();

        t_object* sent_box = newBox(class_name, arguments);
        ASSERT_NE(sent_box, nullptr);
        for (const message& m : messages)
            orvel_host::send(sent_box, m.inlet, m.selector, m.atoms);
        const auto sent = recorder->take();

        EXPECT_EQ(allocated, 0u);
        EXPECT_FALSE(sent.empty());
        EXPECT_EQ(delivered, sent);
        EXPECT_TRUE(orvel_host::console_lines().empty()) << orvel_host::console_lines().front().text;
    }

    static t_object* newBox(const std::string& class_name, const std::string& arguments) {
        t_object* box = orvel_host::new_box(class_name, orvel_host::parse_atoms(arguments));
        EXPECT_NE(box, nullptr) << class_name << ' ' << arguments;
        return box;
    }

    std::optional<fixed_recorder> recorder;
};

t_atom integer(t_atom_long value) {
    return orvel_host::make_int(value);
}

TEST_F(FirstDelivery, SolokeyNumbersAListAndClearAllocateNothing) {
    expectRealtimeAsSent("zor.solokey", "",
                         {
                             {1, "int", {integer(100)}},
                             {0, "int", {integer(60)}},
                             {1, "float", {orvel_host::make_float(90.6)}},
                             {0, "float", {orvel_host::make_float(64.7)}},
                             {0, "list", {integer(67), integer(80)}},
                             {0, "clear", {}},
                         });
}

TEST_F(FirstDelivery, VelocurveIntegersAndFloatsAllocateNothing) {
    expectRealtimeAsSent("zor.velocurve", "@curve 0.5",
                         {
                             {0, "int", {integer(64)}},
                             {0, "float", {orvel_host::make_float(32.5)}},
                             {0, "int", {integer(0)}},
                         });
}

TEST_F(FirstDelivery, AMessageWithoutItsAtomsIsRefused) {
    t_object* box = newBox("zor.solokey", "");
    ASSERT_NE(box, nullptr);
    const orvel_host::inlet_handle note = orvel_host::inlet_of(box, 0);
    t_symbol* const list = qnw::orvel::gensym("list");
    EXPECT_THROW(orvel_host::deliver(note, list, 2, nullptr), std::invalid_argument);
    t_atom one = integer(1);
    EXPECT_THROW(orvel_host::deliver(note, list, -1, &one), std::invalid_argument);
}

} // namespace
} // namespace zor::testing
