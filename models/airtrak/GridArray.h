// A small owning array addressed as (level, row, column).
#pragma once

#include <cstddef>
#include <memory>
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

// The arrays of a field's data time, addressed as GridArray but with each
// column's levels side by side: a column is read, derived and interpolated
// as a whole. The block is left unset when sized: only the columns loaded
// are written and read, and memory pages no column touched are never used.
// A grid may instead share a block with other quantities, level by level
// (stride floats from one level to the next): an interpolation between two
// levels then finds every quantity in the same one or two cache lines.
struct ColumnGrid {
    std::unique_ptr<float[]> owned;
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
        owned.reset(new float[static_cast<size_t>(total)]);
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
