// The grid: its creator and its twelve methods. Rows, columns and cells
// outside the grid are read as "" and written nowhere.
#include <algorithm>
#include <string>
#include <wx/grid.h>

#include "gui_handlers.h"
#include "scroll_room.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

// The table keeps a string per cell (some 50 bytes): 4 million rows of 20
// columns took 3.4 GB and 18 s.
constexpr int64_t maxGridRows = 1000000;
constexpr int64_t maxGridColumns = 10000;
// This product limit usually bites before the other two: 1000000 rows leave room for 2 columns,
// and 10000 columns for 200 rows.
constexpr int64_t maxGridCells = 2000000;
// A column's width or a row's height, in pixels: no window is drawn larger
// (X11 sizes are 16-bit), and the toolkit sums them in int, which 10000
// columns of this width still fit.
constexpr int maxGridLineSize = 32767;

// Refuses a grid of `rows` x `columns` beyond the limits.
void checkGridSize(EngineContext ctx, int64_t rows, int64_t columns)
{
    // The product is formed only after both single limits have passed, so it is at most
    // 10000000000 and cannot overflow 64 bits. The callers pass no negative counts.
    if (rows > maxGridRows || columns > maxGridColumns || rows * columns > maxGridCells)
        api_runtime_error(ctx, "a grid has at most 1000000 rows, 10000 columns and 2000000 cells");
}

wxGrid* receiverGrid(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<wxGrid>(ctx, argv, 0, TagGrid);
}

// The index stays 64-bit until it has passed this test. Narrowed first, 4294967296 would turn into
// row 0 and hit a real row. Callers cast to int only afterwards.
bool hasRow(wxGrid* grid, int64_t row)
{
    return row >= 0 && row < grid->GetNumberRows();
}

bool hasColumn(wxGrid* grid, int64_t column)
{
    return column >= 0 && column < grid->GetNumberCols();
}

bool hasCell(wxGrid* grid, int64_t row, int64_t column)
{
    // The table holds the cell texts, so a grid without one has no cells, whatever its counts say.
    return grid->GetTable() && hasRow(grid, row) && hasColumn(grid, column);
}

// `rows` and `cols`: the count, or grow to n (never shrink).
ScriptValue countOrGrow(EngineContext ctx, int32_t argc, ScriptValue* argv, bool rows)
{
    if (argc < 1)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    // `present` is the count along the direction being grown; the other direction matters only for
    // the size check.
    const int present = rows ? grid->GetNumberRows() : grid->GetNumberCols();
    if (argc < 2)
        return api_create_integer(ctx, present);
    const int64_t wanted = api_get_integer(ctx, argv[1]);
    // A wanted count that is negative, smaller or equal changes nothing and raises no error. With
    // a second argument the answer is null in either case, so a script calls again without it to
    // learn the count.
    if (wanted > present && grid->GetTable()) {
        // The whole future grid is checked, not just the added part: with 1000 columns, `rows` may
        // grow to 2000 and no further.
        if (rows)
            checkGridSize(ctx, wanted, grid->GetNumberCols());
        else
            checkGridSize(ctx, grid->GetNumberRows(), wanted);
        // The check above has capped `wanted`, so the difference fits an int. Going from 10 to 25
        // rows appends 15.
        const int more = static_cast<int>(wanted - present);
        if (rows)
            grid->AppendRows(more);
        else
            grid->AppendCols(more);
    }
    return nullptr;
}

}  // namespace

ScriptValue window_grid(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    // Negative counts become 0, so -5 rows makes an empty grid, which `rows` and `cols` can grow
    // later.
    const int64_t rows = std::max<int64_t>(0, api_get_integer(ctx, argv[1]));
    const int64_t columns = std::max<int64_t>(0, api_get_integer(ctx, argv[2]));
    // Must come before the grid is created: a refused size then leaves no half-made window in the
    // parent, and the casts to int below cannot cut anything off.
    checkGridSize(ctx, rows, columns);
    auto* grid = new wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    // Creates the string table that hasCell() and countOrGrow() look for through GetTable(); until
    // then the grid has no cells to read or write.
    grid->CreateGrid(static_cast<int>(rows), static_cast<int>(columns), wxGrid::wxGridSelectCells);
    keepScrollBarRoom(grid);
    return wrapWindow(ctx, grid, TagGrid);
}

ScriptValue grid___get(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t row = api_get_integer(ctx, argv[1]), column = api_get_integer(ctx, argv[2]);
    // A position outside the grid gives the same "" as an empty cell, so a script that must tell
    // them apart has to compare with `rows` and `cols`.
    if (!hasCell(grid, row, column))
        return api_create_string(ctx, "");
    const wxString text = grid->GetCellValue(static_cast<int>(row), static_cast<int>(column));
    return api_create_string(ctx, scriptFromWx(text).c_str());
}

ScriptValue grid___set(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 4)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t row = api_get_integer(ctx, argv[1]), column = api_get_integer(ctx, argv[2]);
    // The text argument is read only when the cell exists; otherwise the call ends without a
    // change.
    if (hasCell(grid, row, column))
        grid->SetCellValue(static_cast<int>(row), static_cast<int>(column),
                           wxFromScript(argumentText(ctx, argv, 3).c_str()));
    return nullptr;
}

ScriptValue grid_label(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t column = api_get_integer(ctx, argv[1]);
    // Only the column is tested, not a cell, so headings can be set while the grid still has no
    // rows.
    if (hasColumn(grid, column))
        grid->SetColLabelValue(static_cast<int>(column), wxFromScript(argumentText(ctx, argv, 2).c_str()));
    return nullptr;
}

ScriptValue grid_rows(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return countOrGrow(ctx, argc, argv, true);
}

ScriptValue grid_cols(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    return countOrGrow(ctx, argc, argv, false);
}

ScriptValue grid_selcols(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const wxArrayInt columns = receiverGrid(ctx, argv)->GetSelectedCols();
    // The array holds column numbers under the keys "0", "1" and so on. Without selected columns
    // it is empty, not null.
    ScriptValue result = api_create_array(ctx, static_cast<int32_t>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i)
        api_set_array_object(ctx, result, std::to_string(i).c_str(), api_create_integer(nullptr, columns[i]));
    return result;
}

ScriptValue grid_clear(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    // Empties the cells but keeps the rows and columns, so the counts are the same afterwards.
    receiverGrid(ctx, argv)->ClearGrid();
    return nullptr;
}

ScriptValue grid_width(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t column = api_get_integer(ctx, argv[1]);
    // The lower bound matters to the toolkit: a width of 0 hides the column, and -1 would mean
    // fitting it to its label.
    if (hasColumn(grid, column))
        grid->SetColSize(static_cast<int>(column), integerArgumentWithin(ctx, argv, 2, 0, maxGridLineSize));
    return nullptr;
}

ScriptValue grid_height(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t row = api_get_integer(ctx, argv[1]);
    // Only the row has to exist, so the height can be set in a grid without columns.
    if (hasRow(grid, row))
        grid->SetRowSize(static_cast<int>(row), integerArgumentWithin(ctx, argv, 2, 0, maxGridLineSize));
    return nullptr;
}

ScriptValue grid_enable(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    // This switch covers the whole grid and leaves the marks of single cells alone: a cell made
    // read-only by `readonly` stays so after `enable`.
    receiverGrid(ctx, argv)->EnableEditing(true);
    return nullptr;
}

ScriptValue grid_disable(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    receiverGrid(ctx, argv)->EnableEditing(false);
    return nullptr;
}

ScriptValue grid_readonly(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxGrid* grid = receiverGrid(ctx, argv);
    const int64_t row = api_get_integer(ctx, argv[1]), column = api_get_integer(ctx, argv[2]);
    // SetReadOnly() sets the mark when given no flag, so this method can only add it. The mark
    // stops the user's editing, while `__set` can still write the cell.
    if (hasCell(grid, row, column))
        grid->SetReadOnly(static_cast<int>(row), static_cast<int>(column));
    return nullptr;
}
