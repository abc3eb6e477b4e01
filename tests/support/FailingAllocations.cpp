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

// The program's own allocation functions while this file is linked in: every form that pairs with
// the plain delete, so that no other allocator's blocks reach it (the aligned forms stay as they
// are, with their own delete).
void *operator new(std::size_t size)
{
    return Allocate(size);
}

void *operator new[](std::size_t size)
{
    return Allocate(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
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

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
