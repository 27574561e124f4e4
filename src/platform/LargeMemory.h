#pragma once
#include <cstddef>
#include <vector>

// A list of a million rows writes tens of megabytes of new memory, and each 4 KB page of it
// costs a fault when first written (on a virtual machine, about 10 µs). Asked for in 2 MB
// pages, where the system has them, it costs a fault per 2 MB.
namespace LargeMemory {

constexpr size_t kLargePage = size_t(2) << 20;

// Asks for the whole 2 MB pages inside [data, data + bytes) to be large pages; only a hint.
void preferLargePages(void* data, size_t bytes);

// Reserves room for `count` values in large pages, before anything is written there.
template <typename T>
void reserveLarge(std::vector<T>& v, size_t count)
{
    v.reserve(count);
    preferLargePages(v.data(), v.capacity() * sizeof(T));
}

// `count` copies of `value` in memory asked for in large pages.
template <typename T>
std::vector<T> largeVector(size_t count, const T& value = T())
{
    std::vector<T> v;
    reserveLarge(v, count);
    v.assign(count, value);
    return v;
}
}
