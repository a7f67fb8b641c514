// A rectangular table stored in one block, indexed row first: t[r][c].
#pragma once

#include <vector>

template <class T>
struct Table {
    long rows = 0;
    long columns = 0;
    std::vector<T> cells;

    // Allocates rows x columns cells, each holding `fill`.
    void resize(long new_rows, long new_columns, T fill = T()) {
        rows = new_rows;
        columns = new_columns;
        cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), fill);
    }
    T* operator[](long r) { return cells.data() + r * columns; }
    const T* operator[](long r) const { return cells.data() + r * columns; }
};
