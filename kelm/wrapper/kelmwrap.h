#pragma once

// The host record of one instance: the host's object header, then the object itself.
//
// The host allocates the record at the size registration gave it, with no promise about what
// it holds; instance creation clears `constructed` first and then constructs the object in
// `storage`. `constructed` tells the free routine whether there is an object to destroy, so a
// record whose object failed to build can go back to the host as it is.

#include "orvel_api.h"

#include <new>

namespace qnw::kelm {

template <class T>
struct kelmwrap {
    orvel::t_object header;
    bool constructed;
    alignas(T) unsigned char storage[sizeof(T)];

    T& object() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }
    orvel::t_object* record() noexcept { return &header; }
};

template <class T>
kelmwrap<T>* record_of(orvel::t_object* x) noexcept {
    return reinterpret_cast<kelmwrap<T>*>(x);
}

} // namespace qnw::kelm
