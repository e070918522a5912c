// A small owning array addressed as (level, row, column).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

template <typename T>
struct GridArray {
    std::vector<T> data;
    int levels = 0;
    int rows = 0;
    int columns = 0;
    int total = 0;

    // Resizes to levels x rows x columns; a count of 0 or less leaves the
    // array as it was. The old contents are dropped.
    void resize(int newLevels, int newRows, int newColumns)
    {
        if (newLevels <= 0 || newRows <= 0 || newColumns <= 0) return;
        levels = newLevels;
        rows = newRows;
        columns = newColumns;
        total = newLevels * newRows * newColumns;
        data.assign(static_cast<size_t>(total), T());
    }

    void release()
    {
        data.clear();
        data.shrink_to_fit();
        levels = rows = columns = total = 0;
    }

    bool empty() const { return total == 0; }

    T& at(int level, int row, int column) { return data[index(level, row, column)]; }
    const T& at(int level, int row, int column) const { return data[index(level, row, column)]; }
    T& operator[](int i) { return data[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return data[static_cast<size_t>(i)]; }

private:
    size_t index(int level, int row, int column) const
    {
        return static_cast<size_t>(column) +
               static_cast<size_t>(columns) * (static_cast<size_t>(row) + static_cast<size_t>(rows) * level);
    }
};

struct FreeFloats {
    void operator()(float* p) const { std::free(p); }
};
using FloatBlock = std::unique_ptr<float[], FreeFloats>;

// Room for n floats, left unset. A block of megabytes is laid on 2 MB
// boundaries and offered huge pages: the fields' arrays are read at random
// places all over, and one address-translation entry then covers 2 MB
// instead of 4 kB.
inline FloatBlock allocateFloats(size_t n)
{
    constexpr size_t kHugePage_bytes = size_t(2) << 20;
    const size_t bytes = n * sizeof(float);
    const size_t alignment = bytes >= kHugePage_bytes ? kHugePage_bytes : 64;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded > 0 ? rounded : alignment);
    if (!p) throw std::bad_alloc();
    if (alignment == kHugePage_bytes) madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused, 4 kB pages serve
    return FloatBlock(static_cast<float*>(p));
}

// The arrays of a field's data time, addressed as GridArray but with each
// column's levels side by side: a column is read, derived and interpolated
// as a whole. The block is left unset when sized: only the columns loaded
// are written and read, and memory pages no column touched are never used.
// A grid may instead share a block with other quantities, level by level
// (stride floats from one level to the next): an interpolation between two
// levels then finds every quantity in the same one or two cache lines.
struct ColumnGrid {
    FloatBlock owned;
    float* data = nullptr;
    int levels = 0;
    int rows = 0;
    int columns = 0;
    int total = 0;
    int stride = 1;

    void resize(int newLevels, int newRows, int newColumns)
    {
        if (newLevels <= 0 || newRows <= 0 || newColumns <= 0) return;
        shape(newLevels, newRows, newColumns, 1);
        owned = allocateFloats(static_cast<size_t>(total));
        data = owned.get();
    }

    // Makes the grid quantity `offset` of a block (not owned) holding
    // `quantities` of them level by level.
    void share(float* block, int quantities, int offset, int newLevels, int newRows, int newColumns)
    {
        owned.reset();
        shape(newLevels, newRows, newColumns, quantities);
        data = block + offset;
    }

    void release()
    {
        owned.reset();
        data = nullptr;
        levels = rows = columns = total = 0;
        stride = 1;
    }

    bool empty() const { return total == 0; }

    float& at(int level, int row, int column) { return data[index(level, row, column)]; }
    float at(int level, int row, int column) const { return data[index(level, row, column)]; }

    // The levels of one column, by level.
    struct Levels {
        float* first;
        size_t stride;
        float& operator[](int level) const { return first[static_cast<size_t>(level) * stride]; }
    };
    Levels column(int row, int column) { return {&at(0, row, column), static_cast<size_t>(stride)}; }

private:
    void shape(int newLevels, int newRows, int newColumns, int newStride)
    {
        levels = newLevels;
        rows = newRows;
        columns = newColumns;
        total = newLevels * newRows * newColumns;
        stride = newStride;
    }
    size_t index(int level, int row, int column) const
    {
        return (static_cast<size_t>(level) +
                static_cast<size_t>(levels) * (static_cast<size_t>(column) + static_cast<size_t>(columns) * row)) *
               static_cast<size_t>(stride);
    }
};
