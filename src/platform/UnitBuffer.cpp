#include "UnitBuffer.h"
#include "LargeMemory.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {
using LargeMemory::kLargePage;
using LargeMemory::preferLargePages;

// Blocks from this size on are mapped on their own, in pages of 2 MB where the system gives
// them: a list's texts then cost a few dozen page faults instead of thousands, and grow
// without being copied (mremap). Smaller blocks come from the heap.
constexpr size_t kMappedFrom = size_t(1) << 20;

size_t bytesOf(size_t units) { return units * sizeof(char16_t); }
bool isMapped(size_t units) { return bytesOf(units) >= kMappedFrom; }
size_t mappedBytes(size_t units) { return (bytesOf(units) + kLargePage - 1) / kLargePage * kLargePage; }

char16_t* mapped(void* block, size_t units)
{
    if (block == MAP_FAILED)
        return nullptr;
    preferLargePages(block, mappedBytes(units));
    return static_cast<char16_t*>(block);
}

void release(char16_t* data, size_t units)
{
    if (data && isMapped(units))
        munmap(data, mappedBytes(units));
    else
        std::free(data);
}
}

UnitBuffer::UnitBuffer(const UnitBuffer& other)
{
    resize(other.m_size);
    if (m_size != 0)
        std::memcpy(m_data, other.m_data, bytesOf(m_size));
}

UnitBuffer::~UnitBuffer() { release(m_data, m_size); }

void UnitBuffer::resize(size_t size)
{
    const bool wasMapped = m_data && isMapped(m_size);
    const bool toMap = size != 0 && isMapped(size);
    char16_t* next = nullptr;
    if (size == 0) {
        release(m_data, m_size);
    } else if (toMap && wasMapped) {
        next = mappedBytes(size) == mappedBytes(m_size)
                   ? m_data
                   : mapped(mremap(m_data, mappedBytes(m_size), mappedBytes(size), MREMAP_MAYMOVE), size);
    } else if (!toMap && !wasMapped) {
        next = static_cast<char16_t*>(std::realloc(m_data, bytesOf(size)));
    } else {
        next = toMap ? mapped(mmap(nullptr, mappedBytes(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
                              size)
                     : static_cast<char16_t*>(std::malloc(bytesOf(size)));
        if (next) {
            if (m_data)
                std::memcpy(next, m_data, bytesOf(std::min(m_size, size)));
            release(m_data, m_size);
        }
    }
    // On failure the old block is still there, and still this buffer's.
    if (size != 0 && !next)
        throw std::bad_alloc();
    m_data = next;
    m_size = size;
}
