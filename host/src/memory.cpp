// Memory the host owns: sysmem_newptr hands out a block that the host (or whoever it is given
// to) later gives back with sysmem_freeptr, as the attribute getters do. Plain malloc and free,
// so a leak or a double free shows in the sanitizer builds.

#include "orvel_api.h"

#include <cstdlib>

void* qnw::orvel::sysmem_newptr(long size) {
    if (size < 0)
        return nullptr;
    return std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
}

void qnw::orvel::sysmem_freeptr(void* p) {
    std::free(p);
}
