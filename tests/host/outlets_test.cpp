// Outlets: their order and types, and synchronous delivery to inlets and observers.

#include "host_session.h"
#include "probe.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;

class Outlets : public HostSession {};

TEST_F(Outlets, AnOutletMadeLaterIsLeftOfThoseMadeBefore) {
    probe::make_class("outlets.all");
    // Outlet indexes count from the left and each new outlet goes in at the left end, so the three
    // outlets created as first, second, third are read back as indexes 2, 1 and 0.
    t_object* box = orvel_host::new_box("outlets.all", orvel_host::parse_atoms("1 3"));
    ASSERT_EQ(orvel_host::outlet_count(box), 3);
    EXPECT_EQ(orvel_host::outlet_type(box, 0), std::optional<std::string>("made2")); // made last
    EXPECT_EQ(orvel_host::outlet_type(box, 1), std::optional<std::string>("made1"));
    EXPECT_EQ(orvel_host::outlet_type(box, 2), std::nullopt); // made first, untyped
    // Index 3 is one past the last of three outlets. It throws where an untyped outlet gives
    // nullopt, so a caller can tell the two cases apart.
    EXPECT_THROW(orvel_host::outlet_type(box, 3), std::invalid_argument);
    EXPECT_EQ(orvel_host::inlet_count(box), 1);

    // The box has no connections, so the recorder must catch values that reach no inlet at all.
    orvel_host::outlet_recorder recorder;
    probe::send_out(box, 0, 10);
    probe::send_out(box, 2, 12);
    const auto sent = recorder.values();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].box, box);
    EXPECT_EQ(sent[0].outlet, 0);
    EXPECT_EQ(sent[0].value, 10);
    EXPECT_EQ(sent[1].outlet, 2);
}

TEST_F(Outlets, OutletIntDeliversToEveryConnectionAndTheObserverBeforeItReturns) {
    probe::make_class("outlets.all");
    t_object* source = orvel_host::new_box("outlets.all", orvel_host::parse_atoms("1 2"));
    t_object* first = orvel_host::new_box("outlets.all");
    t_object* second = orvel_host::new_box("outlets.all");
    // Both connections leave outlet 1 but enter different inlets, which lets the log lines tell
    // the two targets apart.
    orvel_host::connect(source, 1, first, 0);
    orvel_host::connect(source, 1, second, 1);
    // Source has outlets 0 and 1 and first has inlets 0 and 1, so index 2 is the first one out of
    // range on either side.
    EXPECT_THROW(orvel_host::connect(source, 2, first, 0), std::invalid_argument);
    EXPECT_THROW(orvel_host::connect(source, 0, first, 2), std::invalid_argument);

    std::vector<std::string> order;
    std::thread::id observer_thread;
    orvel_host::observe_outlets([&](const orvel_host::sent_value& v) {
        order.push_back("observed " + std::to_string(v.value));
        observer_thread = std::this_thread::get_id();
    });
    auto log = [&](t_object*, const probe::call& c) { order.push_back("inlet " + std::to_string(c.inlet)); };
    probe::on_call(first, log);
    probe::on_call(second, log);

    std::thread::id sender;
    // The checks below read order and sender without a lock, so they rely on run_on finishing the
    // lambda before it returns.
    orvel_host::run_on(orvel_host::thread::other, [&] {
        sender = std::this_thread::get_id();
        probe::send_out(source, 1, 7);
        order.push_back("returned");
    });
    // One send of 7 is observed once although it reaches two inlets, and "returned" comes last
    // because delivery runs inside the send. The later send of 8 would lengthen this list, so it
    // is compared here.
    EXPECT_EQ(order, (std::vector<std::string>{"observed 7", "inlet 0", "inlet 1", "returned"}));
    EXPECT_EQ(observer_thread, sender);
    ASSERT_EQ(probe::calls(first).size(), 1u);
    EXPECT_EQ(probe::calls(first)[0].thread, sender);
    EXPECT_EQ(probe::calls(second)[0].atoms[0].a_w.w_long, 7);

    orvel_host::disconnect(source, 1, first, 0);
    probe::send_out(source, 1, 8);
    EXPECT_EQ(probe::calls(first).size(), 1u);
    EXPECT_EQ(probe::calls(second).size(), 2u);
}

TEST_F(Outlets, AFreedBoxLosesTheConnectionsIntoIt) {
    probe::make_class("outlets.all");
    t_object* source = orvel_host::new_box("outlets.all");
    t_object* target = orvel_host::new_box("outlets.all");
    orvel_host::connect(source, 0, target, 0);
    orvel_host::free_box(target);
    probe::send_out(source, 0, 1); // nothing to reach, nothing to crash
    EXPECT_EQ(orvel_host::boxes(), std::vector<t_object*>{source});
}

TEST_F(Outlets, AFreedBoxTakesItsConnectionsBothWaysAndLeavesTheOthers) {
    probe::make_class("outlets.all");
    t_object* a = orvel_host::new_box("outlets.all");
    t_object* b = orvel_host::new_box("outlets.all");
    t_object* c = orvel_host::new_box("outlets.all");
    t_object* d = orvel_host::new_box("outlets.all");
    orvel_host::connect(a, 0, b, 0);
    orvel_host::connect(a, 0, c, 0);
    orvel_host::connect(a, 0, b, 1);
    orvel_host::connect(a, 1, b, 0); // twice the same
    orvel_host::connect(a, 1, b, 0);
    orvel_host::connect(b, 0, c, 1);
    orvel_host::connect(b, 1, b, 0); // into itself
    orvel_host::connect(c, 0, b, 1);
    orvel_host::connect(c, 0, d, 0);
    // Seven of the nine connections touch b and go with it, including the doubled one and the loop
    // into itself. Only a 0 to c 0 and c 0 to d 0 remain.
    orvel_host::free_box(b);
    EXPECT_EQ(orvel_host::boxes(), (std::vector<t_object*>{a, c, d})) << "oldest first";

    // The 1 reaches c, the 2 goes nowhere and the 3 reaches d. The probe does not forward by
    // itself, so d sees just the 3.
    probe::send_out(a, 0, 1);
    probe::send_out(a, 1, 2);
    probe::send_out(c, 0, 3);
    ASSERT_EQ(probe::calls(c).size(), 1u);
    EXPECT_EQ(probe::calls(c)[0].inlet, 0);
    ASSERT_EQ(probe::calls(d).size(), 1u);
    EXPECT_EQ(probe::calls(d)[0].atoms[0].a_w.w_long, 3);

    // What is left is still kept both ways: undone one way, then the rest with the boxes, each
    // box freed after the one it is connected from (the sanitizers see any stale entry).
    orvel_host::disconnect(a, 0, c, 0);
    EXPECT_THROW(orvel_host::disconnect(a, 0, c, 0), std::invalid_argument);
    orvel_host::connect(a, 1, d, 1);
    // d still has connections from a and from c here; each must go with the box it starts from,
    // leaving d usable.
    orvel_host::free_box(a);
    orvel_host::free_box(c);
    probe::send_out(d, 0, 4);
    EXPECT_EQ(orvel_host::boxes(), std::vector<t_object*>{d});
}

TEST_F(Outlets, AFeedbackLoopStopsWithAStackOverflowError) {
    probe::make_class("outlets.all");
    t_object* box = orvel_host::new_box("outlets.all");
    orvel_host::connect(box, 0, box, 0);
    orvel_host::connect(box, 1, box, 0);
    probe::on_call(box, [](t_object* self, const probe::call& c) {
        probe::send_out(self, 1, c.atoms[0].a_w.w_long + 1); // fans out: two sends per call
        probe::send_out(self, 0, c.atoms[0].a_w.w_long + 1);
    });
    orvel_host::send_int(box, 0, 0);
    EXPECT_EQ(console_errors(), std::vector<std::string>{"outlets.all: stack overflow"});
    orvel_host::console_lines();
    // This is a copy, so the last check can compare the count before and after the final delivery.
    const auto calls = probe::calls(box);
    // Two sends per call would grow as a binary tree, where ten full levels already make 1023
    // calls. Staying below 1000 needs the overflow to stop the sends still pending in the outer
    // calls too, not just the deepest one.
    EXPECT_LT(calls.size(), 1000u);
    orvel_host::clear_console();
    // The connections back into the box stay; without the handler nothing is sent on, so the next
    // delivery is exactly one call.
    probe::on_call(box, nullptr);
    orvel_host::send_int(box, 0, 0); // the next delivery runs again
    EXPECT_TRUE(console_errors().empty());
    EXPECT_EQ(probe::calls(box).size(), calls.size() + 1);
}

} // namespace
