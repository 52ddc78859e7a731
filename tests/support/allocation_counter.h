#pragma once

// Counts the allocations of a test program, and can refuse them: linking allocation_counter.cpp replaces the global
// allocator, so a program that links it does nothing else that needs its own. Sanitizer builds
// bring their own allocator, so these programs are not built there.

#include <cstddef>

namespace zor::testing {

// The number of allocations made on any thread since the program started.
std::size_t allocations() noexcept;

// While it lives, every allocation on any thread fails with std::bad_alloc.
class refusing_allocations {
public:
    refusing_allocations() noexcept;
    ~refusing_allocations();
    refusing_allocations(const refusing_allocations&) = delete;
    refusing_allocations& operator=(const refusing_allocations&) = delete;
};

} // namespace zor::testing
