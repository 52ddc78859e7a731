#pragma once

// The stand-in host around the framework's tests: started once on the test program's main
// thread, an empty patch for every test, and small test classes registered the way a plug-in
// registers its class, so that boxes of them are made by the host's own new routine.

#include "kelm/kelm.h"
#include "kelm/wrapper/registration.h"
#include "orvel_host/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qnw::kelm::testing {

class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvel_host::start(); }
    void SetUp() override { orvel_host::reset(); }
    void TearDown() override { orvel_host::reset(); }
};

// Registers T once per process, under the class name the file part of source_path gives.
template <class T>
orvel::t_class* registered(const char* source_path) {
    if (!this_class<T>) {
        ::testing::internal::CaptureStderr(); // a test class has no plug-in file to find a page for
        wrap_as_orvel_external<T>("test", source_path, nullptr);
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

// T built the way registration builds its prototype: in storage of its own, outside any host
// record. The storage is filled with `fill` first, so a test can show that nothing of the
// object depends on the storage starting out zeroed.
template <class T>
class prototype {
public:
    explicit prototype(unsigned char fill = 0) {
        std::memset(storage_, fill, sizeof storage_);
        object_ = new (storage_) T;
    }
    ~prototype() { object_->~T(); }
    prototype(const prototype&) = delete;
    prototype& operator=(const prototype&) = delete;

    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    T* object_;
};

inline std::vector<std::string> console_texts(enum orvel_host::console_line::kind kind) {
    std::vector<std::string> texts;
    for (const auto& line : orvel_host::console_lines())
        if (line.kind == kind)
            texts.push_back(line.text);
    return texts;
}

inline std::vector<std::string> console_errors() { return console_texts(orvel_host::console_line::kind::error); }

inline orvel::t_atom_long as_integer(const orvel::t_atom& a) { return orvel::atom_getlong(&a); }

} // namespace qnw::kelm::testing
