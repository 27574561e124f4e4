/*
 * Rounds the start up and the end down to 2 MB boundaries and advises only the whole large pages
 * between them, so a range holding none gets no advice.
 */
#include "LargeMemory.h"
#include <cstdint>
#include <sys/mman.h>

namespace LargeMemory {

void preferLargePages(void* data, size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t to = (start + bytes) / kLargePage * kLargePage;
    if (data && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
}
