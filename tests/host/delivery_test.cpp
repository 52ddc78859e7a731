// Delivering messages: routing by selector and type code, and the inlet a method sees.

#include "host_session.h"
#include "probe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::make_float;
using orvel_host::make_int;
using orvel_host::make_symbol;
using orvel_host::testing::console_errors;
using orvel_host::testing::HostSession;

class Delivery : public HostSession {};

// A class with both number methods gets each number unconverted: 60 arrives as an integer at inlet
// 0, 60.7 as a float at inlet 1.
TEST_F(Delivery, NumbersGoToTheirOwnMethod) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    orvel_host::send_int(box, 0, 60);
    orvel_host::send_float(box, 1, 60.7);
    const auto calls = probe::calls(box);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "int");
    EXPECT_EQ(calls[0].atoms[0].a_w.w_long, 60);
    EXPECT_EQ(calls[0].inlet, 0);
    EXPECT_EQ(calls[1].method, "float");
    // The expected value is narrowed the same way, because on a host with 32-bit floats 60.7 does
    // not equal the double 60.7.
    EXPECT_EQ(calls[1].atoms[0].a_w.w_float, static_cast<t_atom_float>(60.7)); // the host's float
    EXPECT_EQ(calls[1].inlet, 1);
}

TEST_F(Delivery, ANumberWithoutItsMethodGoesToTheOtherConverted) {
    // The second argument limits which methods the class gets, so each of these two classes lacks
    // one of the number methods.
    probe::make_class("delivery.floatonly", probe::m_float);
    probe::make_class("delivery.intonly", probe::m_int);
    t_object* f = orvel_host::new_box("delivery.floatonly");
    t_object* i = orvel_host::new_box("delivery.intonly");
    orvel_host::send_int(f, 0, 60);
    // Truncation gives -60 where rounding down would give -61, so a negative number is needed to
    // tell them apart.
    orvel_host::send_float(i, 0, -60.7);
    // The float inside the list takes the same path as a lone number: 3.9 arrives at the int
    // method as 3.
    orvel_host::send(i, 0, "list", {make_float(3.9)}); // a one-number list without a list method
    ASSERT_EQ(probe::calls(f).size(), 1u);
    EXPECT_EQ(probe::calls(f)[0].method, "float");
    EXPECT_EQ(probe::calls(f)[0].atoms[0].a_w.w_float, 60.0);
    ASSERT_EQ(probe::calls(i).size(), 2u);
    EXPECT_EQ(probe::calls(i)[0].method, "int");
    EXPECT_EQ(probe::calls(i)[0].atoms[0].a_w.w_long, -60); // toward zero
    EXPECT_EQ(probe::calls(i)[1].atoms[0].a_w.w_long, 3);
    EXPECT_TRUE(console_errors().empty());
}

TEST_F(Delivery, ListsGoToTheListMethodWithTheirSelector) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    orvel_host::send_list(box, 0, {make_int(60), make_int(100)});
    // With a list method present, a list of one number stays a list and is not turned into an int.
    orvel_host::send_list(box, 0, {make_int(60)});
    // An empty list reaches no method; it leaves the console error checked below, so two calls are
    // recorded for three sends.
    orvel_host::send_list(box, 0, {});
    const auto calls = probe::calls(box);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "list");
    EXPECT_EQ(calls[0].selector, "list");
    ASSERT_EQ(calls[0].atoms.size(), 2u);
    EXPECT_EQ(calls[0].atoms[1].a_w.w_long, 100);
    EXPECT_EQ(calls[1].atoms.size(), 1u);
    EXPECT_EQ(console_errors(), std::vector<std::string>{"delivery.all: empty list"});
}

TEST_F(Delivery, EachTypeCodeGetsItsNativeArguments) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    orvel_host::send(box, 0, "bang");
    orvel_host::send(box, 0, "sym", {make_symbol("hello")});
    // An atom of the wrong type does not stop the delivery: the method still runs, with the empty
    // symbol as its argument.
    orvel_host::send(box, 0, "sym", {make_int(3)}); // getsym of a number: the empty symbol
    const auto calls = probe::calls(box);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "bang");
    EXPECT_EQ(calls[1].atoms[0].a_w.w_sym, gensym("hello"));
    EXPECT_EQ(calls[2].atoms[0].a_w.w_sym, gensym(""));
}

TEST_F(Delivery, AnUnknownSelectorIsAConsoleErrorOfTheBox) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    orvel_host::send(box, 0, "bogus", {make_int(1)});
    orvel_host::send(box, 0, "assist"); // type 9: not reachable from a patch
    // The box does understand int, so it is the inlet number that gets this message refused.
    orvel_host::send(box, 5, "int", {make_int(1)});
    EXPECT_TRUE(probe::calls(box).empty());
    const auto lines = orvel_host::console_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].owner, box);
    EXPECT_EQ(lines[0].kind, orvel_host::console_line::kind::error);
    EXPECT_EQ(lines[0].text, "delivery.all: doesn't understand \"bogus\"");
    EXPECT_EQ(lines[1].text, "delivery.all: doesn't understand \"assist\"");
    EXPECT_EQ(lines[2].text, "delivery.all: no inlet 5");
}

TEST_F(Delivery, NumbersWithoutNumberMethodsAreErrorsOrGoToAnything) {
    // A mask of 0 leaves a class without number methods and without a catch-all, so both numbers
    // end as console errors that name their selector.
    probe::make_class("delivery.bare", 0);
    probe::make_class("delivery.anything", probe::m_anything);
    t_object* bare = orvel_host::new_box("delivery.bare");
    t_object* any = orvel_host::new_box("delivery.anything");
    orvel_host::send_int(bare, 0, 1);
    orvel_host::send_float(bare, 0, 1.5);
    orvel_host::send_int(any, 0, 1);
    orvel_host::send(any, 0, "bogus", {make_int(2)});
    EXPECT_EQ(console_errors(), (std::vector<std::string>{"delivery.bare: doesn't understand \"int\"",
                                                          "delivery.bare: doesn't understand \"float\""}));
    const auto calls = probe::calls(any);
    ASSERT_EQ(calls.size(), 2u);
    // The catch-all method gets the selector that was sent, so it can tell a number from another
    // message.
    EXPECT_EQ(calls[0].selector, "int");
    EXPECT_EQ(calls[1].selector, "bogus");
    EXPECT_EQ(calls[1].atoms[0].a_w.w_long, 2);
}

TEST_F(Delivery, AnAttributeNameSetsTheAttributeThroughItsSetter) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    orvel_host::send(box, 0, "mode", {make_int(2)});
    // The host refuses this before a setter runs, so the call list still has one entry.
    orvel_host::send(box, 0, "locked", {make_int(1)}); // read-only
    const auto calls = probe::calls(box);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "mode"); // the setter learnt its attribute's name through getname
    EXPECT_EQ(probe::of(box).mode, 2);
    EXPECT_EQ(console_errors(), std::vector<std::string>{"delivery.all: attribute \"locked\" is read-only"});
    ASSERT_EQ(orvel_host::get_attribute(box, "mode").size(), 1u);
    EXPECT_EQ(orvel_host::get_attribute(box, "mode")[0].a_w.w_long, 2);
}

// A box whose outlet 0 feeds inlet 1 of another box that sends back into inlet 1 of the first:
// every method sees its own inlet while the nested deliveries run.
TEST_F(Delivery, ProxyGetinletAnswersForTheInnermostDeliveryToThatBox) {
    probe::make_class("delivery.all");
    t_object* a = orvel_host::new_box("delivery.all", orvel_host::parse_atoms("3 1"));
    t_object* b = orvel_host::new_box("delivery.all", orvel_host::parse_atoms("2 1"));
    orvel_host::connect(a, 0, b, 1);
    orvel_host::connect(b, 0, a, 1);
    // Filled after the nested delivery has returned, to show that box a gets its outer inlet back.
    std::vector<long> seen_by_a_after_nested;
    probe::on_call(a, [&](t_object* self, const probe::call& c) {
        // Picks out the first delivery, value 1 at inlet 2. The nested one brings 3 to inlet 1 and
        // must not send again, or the two boxes would call each other without end.
        if (c.inlet == 2 && c.atoms[0].a_w.w_long == 1) {
            probe::send_out(self, 0, 2);                            // to b inlet 1, which sends 3 to a inlet 1
            seen_by_a_after_nested.push_back(proxy_getinlet(self)); // back in the outer delivery
        }
    });
    probe::on_call(b, [&](t_object* self, const probe::call& c) {
        if (c.atoms[0].a_w.w_long == 2) {
            EXPECT_EQ(proxy_getinlet(a), 2); // a's outer delivery is on this thread's stack
            probe::send_out(self, 0, 3);
            // The nested delivery into box a has ended by now, and box b must still see its own
            // inlet 1.
            EXPECT_EQ(proxy_getinlet(self), 1);
        }
    });
    // The path is 1 into a at inlet 2, then 2 into b at inlet 1, then 3 into a at inlet 1, after
    // which the calls unwind in reverse.
    orvel_host::send_int(a, 2, 1);
    const auto ca = probe::calls(a);
    ASSERT_EQ(ca.size(), 2u);
    // The outer call comes first in the list although it finishes last, so calls are recorded as
    // they begin.
    EXPECT_EQ(ca[0].inlet, 2);
    EXPECT_EQ(ca[1].inlet, 1);
    EXPECT_EQ(ca[1].atoms[0].a_w.w_long, 3);
    ASSERT_EQ(probe::calls(b).size(), 1u);
    EXPECT_EQ(probe::calls(b)[0].inlet, 1);
    EXPECT_EQ(seen_by_a_after_nested, std::vector<long>{2});
    // Outside a delivery the answer falls back to 0, which looks the same as a delivery to inlet
    // 0.
    EXPECT_EQ(proxy_getinlet(a), 0); // no delivery now
}

// Two threads deliver to inlets 0 and 1 of one box at once: each method, while both run, sees
// its own inlet.
TEST_F(Delivery, ProxyGetinletIsPerThread) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and not lowered again, so once both deliveries have arrived the wait condition
    // stays true for both.
    int inside = 0;
    std::atomic<int> mismatches{0};
    probe::on_call(box, [&](t_object* self, const probe::call& c) {
        // The wait below releases this mutex while it sleeps, which lets the second delivery in. A
        // host that ran deliveries to one box one after another would hang here.
        std::unique_lock<std::mutex> lock(m);
        ++inside;
        cv.notify_all();
        cv.wait(lock, [&] { return inside == 2; }); // both deliveries are running now
        // Each send uses its inlet number as its value, so the inlet the host answers, the one the
        // probe recorded and the one intended can be compared.
        if (proxy_getinlet(self) != c.inlet || c.inlet != c.atoms[0].a_w.w_long)
            ++mismatches;
    });
    // The sends are started from two threads because each returns after its delivery has run, and
    // neither delivery can finish without the other.
    std::thread left([&] { orvel_host::send_int(box, 0, 0, orvel_host::thread::other); });
    std::thread right([&] { orvel_host::send_int(box, 1, 1, orvel_host::thread::timer); });
    // Both threads must be done before the results are read and before the locals captured by the
    // callback go away.
    left.join();
    right.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(probe::calls(box).size(), 2u);
}

TEST_F(Delivery, SendsRunOnTheThreadAskedFor) {
    probe::make_class("delivery.all");
    t_object* box = orvel_host::new_box("delivery.all");
    std::vector<long> main_flags, timer_flags;
    // The callback stores flags without a lock. That works because the sends come one after
    // another and each has finished before the next starts.
    probe::on_call(box, [&](t_object*, const probe::call&) {
        main_flags.push_back(systhread_ismainthread());
        timer_flags.push_back(systhread_istimerthread());
    });
    orvel_host::send_int(box, 0, 1, orvel_host::thread::main);
    orvel_host::send_int(box, 0, 2, orvel_host::thread::timer);
    orvel_host::send_int(box, 0, 3, orvel_host::thread::other);
    // "calling" keeps the delivery on the thread that sends, here the timer thread, so the fourth
    // send shows the same flags as the second.
    orvel_host::run_on(orvel_host::thread::timer,
                       [&] { orvel_host::send_int(box, 0, 4, orvel_host::thread::calling); });
    // One entry for each send, in order: main, timer, other, calling. The third has 0 in both
    // lists, as it ran on neither the main nor the timer thread.
    EXPECT_EQ(main_flags, (std::vector<long>{1, 0, 0, 0}));
    EXPECT_EQ(timer_flags, (std::vector<long>{0, 1, 0, 1}));
    // A null box throws to the caller and is not reported as a console line.
    EXPECT_THROW(orvel_host::send_int(nullptr, 0, 1), std::invalid_argument);
}

} // namespace
