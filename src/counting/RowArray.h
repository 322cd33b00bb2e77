// An array of a count's rows (or of a number per row) held in memory, or mapped from a file when the
// count ran within a memory limit it would not otherwise fit (see SpillFile). Copies of a mapped array
// share the file; whatever changes rows works on a copy in memory.
#pragma once

#include "counting/SpillFile.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace lexomira {

template <typename T> class RowArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    RowArray() = default;
    RowArray(std::vector<T> items) // NOLINT(google-explicit-constructor): a vector is such an array
        : m_items(std::move(items))
    {
        point();
    }
    // The `count` items a file holds, as written by SpillFile::append.
    RowArray(std::shared_ptr<const MappedBytes> file, std::size_t count)
        : m_file(std::move(file))
        , m_size(count)
    {
        point();
    }
    RowArray(const RowArray& other)
        : m_items(other.m_items)
        , m_file(other.m_file)
        , m_size(other.m_size)
    {
        point();
    }
    RowArray(RowArray&& other) noexcept
        : m_items(std::move(other.m_items))
        , m_file(std::move(other.m_file))
        , m_size(other.m_size)
    {
        point();
        other.m_size = 0;
        other.point();
    }
    RowArray& operator=(RowArray other) noexcept
    {
        m_items.swap(other.m_items);
        m_file.swap(other.m_file);
        std::swap(m_size, other.m_size);
        point();
        return *this;
    }

    std::size_t size() const { return m_file ? m_size : m_items.size(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t index) const { return m_data[index]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + size(); }
    bool isMapped() const { return m_file != nullptr; }

    // The items as a vector to change, leaving this array empty: a mapped array is copied to memory.
    std::vector<T> takeItems()
    {
        std::vector<T> items = m_file ? std::vector<T>(begin(), end()) : std::move(m_items);
        clear();
        return items;
    }
    void erase(std::size_t index)
    {
        std::vector<T> items = takeItems();
        items.erase(items.begin() + std::ptrdiff_t(index));
        *this = std::move(items);
    }
    void clear()
    {
        m_file.reset();
        m_size = 0;
        std::vector<T>().swap(m_items);
        point();
    }
    // For loops reading the items once, in order: those before `index` are done with. A mapped array
    // lets go of their pages; in memory this does nothing.
    void doneBefore(std::size_t index) const
    {
        if (m_file)
            m_file->release(index * sizeof(T));
    }

private:
    void point() { m_data = m_file ? static_cast<const T*>(m_file->data()) : m_items.data(); }

    std::vector<T> m_items;
    std::shared_ptr<const MappedBytes> m_file;
    std::size_t m_size = 0; // items of the file
    const T* m_data = nullptr;
};

} // namespace lexomira
