// The plug-in's entry point. The host calls it once when it loads the file; the class name,
// zor.velocurve, comes from this file's name.

#include "velocurve.h"

#include "kelm/wrapper/host_boundary.h"
#include "kelm/wrapper/registration.h"

KELM_EXPORT void ext_main(void* host) {
    qnw::kelm::at_host_boundary(
        nullptr, [&] { qnw::kelm::wrap_as_orvel_external<zor::velocurve>("velocurve", __FILE__, host); });
}
