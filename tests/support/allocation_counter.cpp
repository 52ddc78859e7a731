/*
 * Replaces the plain global new and delete with malloc and free, counting requests on the way and
 * failing them while the refusing flag is set.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> count{0};
std::atomic<bool> refusing{false};

void* allocate(std::size_t size) {
    // Counted before the outcome is known, so refused requests count too.
    count.fetch_add(1, std::memory_order_relaxed);
    // Zero bytes become one, because malloc may answer 0 with null, which would be thrown as a
    // failure here.
    if (!refusing.load(std::memory_order_relaxed))
        if (void* p = std::malloc(size == 0 ? 1 : size))
            return p;
    throw std::bad_alloc{};
}

} // namespace

std::size_t zor::testing::allocations() noexcept {
    return count.load(std::memory_order_relaxed);
}

zor::testing::refusing_allocations::refusing_allocations() noexcept {
    refusing = true;
}

zor::testing::refusing_allocations::~refusing_allocations() {
    refusing = false;
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
