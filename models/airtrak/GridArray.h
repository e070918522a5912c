// A small owning array addressed as (level, row, column).
#pragma once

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

    T& at(int level, int row, int column)
    {
        return data[static_cast<size_t>(column) +
                    static_cast<size_t>(columns) * (static_cast<size_t>(row) + static_cast<size_t>(rows) * level)];
    }
    const T& at(int level, int row, int column) const
    {
        return data[static_cast<size_t>(column) +
                    static_cast<size_t>(columns) * (static_cast<size_t>(row) + static_cast<size_t>(rows) * level)];
    }
    T& operator[](int i) { return data[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return data[static_cast<size_t>(i)]; }
};
