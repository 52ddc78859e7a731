// A test plug-in: its ext_main registers the box class "host.goodplugin" and posts one line, so
// a test can count how often the host entered it and see the handle it was given.

#include "orvel_api.h"

#include <string>

using namespace qnw::orvel;

namespace {

t_class* this_class = nullptr;

void* good_new(t_symbol*, long, t_atom*) {
    return object_alloc(this_class);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void* handle) {
    t_class* c = class_new("host.goodplugin", reinterpret_cast<method>(&good_new), nullptr, sizeof(t_object), nullptr,
                           methodtype_gimme, 0);
    class_register(gensym("box"), c);
    this_class = c;
    object_post(nullptr, handle ? "ext_main with a handle" : "ext_main without a handle");
}
