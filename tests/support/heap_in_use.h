// SPDX-License-Identifier: MIT
// How much memory the process holds, for the tests that check it stays
// bounded while a game runs for a long time.
#pragma once

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define TELA_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELA_HEAP_SANITIZED 1
#endif
#endif

#if defined(TELA_HEAP_SANITIZED)
// The sanitizer runtime's own count; declared here, since not every compiler
// installs its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace memorytest {

// The bytes the program's allocations hold now, as the allocator counts them;
// under AddressSanitizer its own allocator's count, since glibc's sees none.
inline std::size_t heapInUse()
{
#if defined(TELA_HEAP_SANITIZED)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
#error "no way to read the heap in use on this platform"
#endif
}

// The process's resident set in bytes, 0 where it cannot be read.
inline std::size_t residentBytes()
{
#if defined(__linux__)
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

} // namespace memorytest
