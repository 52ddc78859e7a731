// A test plug-in whose ext_main registers no class.

#include "orvel_api.h"

extern "C" __attribute__((visibility("default"))) void ext_main(void*) {
    qnw::orvel::object_post(nullptr, "ext_main of a plug-in that registers nothing");
}
