#include "tests/support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> RefusedFrom{std::numeric_limits<std::size_t>::max()};
std::atomic<int> RefusedCount{0};

void *Allocate(std::size_t size)
{
    if (size >= RefusedFrom.load(std::memory_order_relaxed)) {
        RefusedCount.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

TFailingAllocations::TFailingAllocations(std::size_t from)
{
    RefusedCount.store(0);
    RefusedFrom.store(from);
}

TFailingAllocations::~TFailingAllocations()
{
    RefusedFrom.store(std::numeric_limits<std::size_t>::max());
}

int TFailingAllocations::Refused()
{
    return RefusedCount.load();
}

// The program's own allocation functions while this file is linked in (the nothrow forms of the
// standard library call these).
void *operator new(std::size_t size)
{
    return Allocate(size);
}

void *operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
