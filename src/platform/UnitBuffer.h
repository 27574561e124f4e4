#pragma once
#include <cstddef>
#include <utility>

// Memory for the UTF-16 units of many texts, which grows without copying where it can
// (realloc, mremap). A vector copies into new memory at each doubling and fills it first,
// and every new page of memory costs a fault: on a virtual machine, about 10 µs each.
class UnitBuffer
{
public:
    UnitBuffer() = default;
    UnitBuffer(const UnitBuffer& other);
    UnitBuffer(UnitBuffer&& other) noexcept { swap(other); }
    UnitBuffer& operator=(UnitBuffer other) noexcept
    {
        swap(other);
        return *this;
    }
    ~UnitBuffer();
    void swap(UnitBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    char16_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Keeps the first units up to the new size; what lies beyond is not set.
    void resize(size_t size);

private:
    char16_t* m_data = nullptr;
    size_t m_size = 0;
};
