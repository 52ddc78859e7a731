#pragma once

// Counts the allocations of a test program: linking allocation_counter.cpp replaces the global
// allocator, so a program that links it does nothing else that needs its own. Sanitizer builds
// bring their own allocator, so these programs are not built there.

#include <cstddef>

namespace zor::testing {

// The number of allocations made on any thread since the program started.
std::size_t allocations() noexcept;

} // namespace zor::testing
