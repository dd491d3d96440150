// SPDX-License-Identifier: MIT
#include "alloc_count.h"

#include <cstddef>
#include <new>

// The C library's allocator under its other names, so the counting versions
// below can hand on to it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// Constant initialization makes both counters ready before any constructor runs, since allocations
// can come that early.
constinit std::atomic<long> heapCount {0};
constinit std::atomic<long> newCount {0};

void count()
{
    // Relaxed order is enough for a plain tally, as no other data is published through it. This
    // step must not allocate, or malloc would call itself without end.
    heapCount.fetch_add(1, std::memory_order_relaxed);
}

// Calls the C library's own names, not the malloc below, so that one operator new adds one to each
// counter and not two to the heap's.
void* allocate(std::size_t size, std::size_t alignment)
{
    newCount.fetch_add(1, std::memory_order_relaxed);
    count();
    // operator new must give a non-null pointer even for a size of 0.
    if (size == 0)
        size = 1;
    void* p = alignment <= alignof(std::max_align_t) ? __libc_malloc(size) : __libc_memalign(alignment, size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

tela::bench::AllocationCount tela::bench::allocationCount()
{
    // The two loads are separate, so the pair shows one moment only while no other thread
    // allocates.
    return {heapCount.load(std::memory_order_relaxed), newCount.load(std::memory_order_relaxed)};
}

extern "C" {
void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}
// Each call counts, also one that resizes a block where it lies.
void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}
}

void* operator new(std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The failure is turned into null because an exception may not leave a noexcept function; the
    // attempt has been counted by then.
    try {
        return allocate(size, alignof(std::max_align_t));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size, alignof(std::max_align_t));
    } catch (...) {
        return nullptr;
    }
}

// Blocks from malloc and from memalign go back through the same free, so the forms of delete can
// all be alike. Frees are not counted.
void operator delete(void* p) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}
