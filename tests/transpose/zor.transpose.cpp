// The test plug-in's entry point; the class name, zor.transpose, comes from this file's name.

#include "transpose.h"

#include "kelm/wrapper/host_boundary.h"
#include "kelm/wrapper/registration.h"

KELM_EXPORT void ext_main(void* host) {
    qnw::kelm::at_host_boundary(
        nullptr, [&] { qnw::kelm::wrap_as_orvel_external<zor::testing::transpose>("transpose", __FILE__, host); });
}
