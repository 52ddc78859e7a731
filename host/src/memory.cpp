// Memory the host owns: sysmem_newptr hands out a block that the host (or whoever it is given
// to) later gives back with sysmem_freeptr, as the attribute getters do (host_rules.h).

#include "host_rules.h"

void* qnw::orvel::sysmem_newptr(long size) {
    return host_rules::new_memory(size);
}

void qnw::orvel::sysmem_freeptr(void* p) {
    host_rules::free_memory(p);
}
