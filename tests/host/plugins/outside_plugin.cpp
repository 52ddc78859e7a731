// A test plug-in built beside the search folder, not in it: the host must never load it. Should
// its ext_main run after all, it says so on the console as an error, which every test that
// reaches for it (and every run of orvel-host, which shows console errors) sees.

#include "orvel_api.h"

using namespace qnw::orvel;

extern "C" __attribute__((visibility("default"))) void ext_main(void*) {
    object_error(nullptr, "host.outside: ext_main ran, loaded from outside the search folders");
}
