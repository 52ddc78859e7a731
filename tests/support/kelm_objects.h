#pragma once

// Framework objects in the stand-in host as a test makes them: a class registered the way a
// plug-in registers it, so that boxes of it are made by the host's own new routine, and an
// object built outside any host record, the way registration builds its prototype.

#include "kelm/kelm.h"
#include "kelm/wrapper/registration.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace qnw::kelm::testing {

// Registers T once per process, under the class name the file part of source_path gives.
// A test class has no plug-in file to find a reference page for: what the page update says
// about that is kept off the test's output.
template <class T>
orvel::t_class* registered(const char* source_path, const char* type_name = "probe") {
    if (!this_class<T>) {
        ::testing::internal::CaptureStderr();
        wrap_as_orvel_external<T>(type_name, source_path, nullptr);
        ::testing::internal::GetCapturedStderr();
    }
    return this_class<T>;
}

// A box of T made by the host, T registered first when needed.
template <class T>
orvel::t_object* new_box(const char* source_path, const std::string& arguments = "") {
    registered<T>(source_path);
    return orvel_host::new_box(class_name_from_path(source_path), orvel_host::parse_atoms(arguments));
}

template <class T>
T& object_of(orvel::t_object* box) {
    return record_of<T>(box)->object();
}

// T built in storage of its own, outside any host record, as registration builds its
// prototype. The storage is filled with `fill` first (zeros, as registration does, unless a
// test asks otherwise), so a test can show that nothing of the object depends on the storage
// starting out zeroed.
template <class T>
class prototype {
public:
    explicit prototype(unsigned char fill = 0) : storage_{::operator new(sizeof(T))} {
        std::memset(storage_, fill, sizeof(T));
        try {
            object_ = new (storage_) T;
        } catch (...) {
            ::operator delete(storage_);
            throw;
        }
    }
    ~prototype() {
        object_->~T();
        ::operator delete(storage_);
    }
    prototype(const prototype&) = delete;
    prototype& operator=(const prototype&) = delete;

    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }

private:
    void* storage_;
    T* object_ = nullptr;
};

} // namespace qnw::kelm::testing
