// The integer send path allocates nothing: a program of its own, since it replaces the global
// allocator to count what is allocated while a live box sends through an outlet.

#include "host_session.h"
#include "kelm_objects.h"

#include <gtest/gtest.h>

#include "allocation_counter.h"

namespace qnw::kelm {
namespace {

using orvel_host::testing::HostSession;

struct sending_probe : object<sending_probe> {
    outlet<> note{this, "note"};
    outlet<> velocity{this, "velocity"};
};

using OutletAllocation = HostSession;

TEST_F(OutletAllocation, SendingIntegersAllocatesNothing) {
    orvel::t_object* box = testing::new_box<sending_probe>("tests/kelm.test.sending.cpp");
    ASSERT_NE(box, nullptr);
    const sending_probe& object = testing::object_of<sending_probe>(box);

    const std::size_t before = zor::testing::allocations();
    for (int i = 0; i < 1000; ++i) {
        object.velocity.send(i);
        object.note.send(-i);
    }
    EXPECT_EQ(zor::testing::allocations() - before, 0u);
}

} // namespace
} // namespace qnw::kelm
