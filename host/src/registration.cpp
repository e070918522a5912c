// Registers kvw's script functions with the engine before main runs.
//
// The table lists all 87 script functions in their fixed order. A row whose
// handler is still null is a function this build does not provide yet; it is
// left unregistered, so a script that calls it fails with the engine's
// "unknown function" error instead of reaching a half-made handler.
#include <cstddef>

#include "gui_handlers.h"
#include "registration.h"
#include "type_tags.h"

namespace {

// One row of the table: the name scripts call, the type tag the function belongs to, and the
// function that runs. The tag tells apart rows that share a name: "font" stands under TagFrame,
// TagWindow and TagHtml with three different handlers. Rows with tag 0 name the global functions.
struct Registration {
    const char* name;
    TypeTag tag;
    PrimitiveHandler handler;
};

// Being constexpr, the table is complete before any initializer runs code, so the registration
// during start-up can read it whatever the order. The row numbers are comments that no code
// checks; keep them in step by hand when a row moves.
constexpr Registration guiPrimitives[] = {
    /*  1 */ {"wxmsg", 0, global_wxmsg},
    /*  2 */ {"wxframe", 0, global_wxframe},
    /*  3 */ {"wxcast", 0, global_wxcast},
    /*  4 */ {"wxactive", 0, global_wxactive},
    /*  5 */ {"wxsize", 0, global_wxsize},
    /*  6 */ {"wxexit", 0, global_wxexit},
    /*  7 */ {"wxexec", 0, global_wxexec},
    /*  8 */ {"wxsplit", 0, global_wxsplit},
    /*  9 */ {"timer", TagFrame, frame_timer},
    /* 10 */ {"directory", TagFrame, frame_directory},
    /* 11 */ {"file", TagFrame, frame_file},
    /* 12 */ {"color", TagFrame, frame_color},
    /* 13 */ {"font", TagFrame, frame_font},
    /* 14 */ {"icon", TagFrame, frame_icon},
    /* 15 */ {"title", TagFrame, frame_title},
    /* 16 */ {"size", TagFrame, frame_size},
    /* 17 */ {"menubar", TagFrame, frame_menubar},
    /* 18 */ {"toolbar", TagFrame, frame_toolbar},
    /* 19 */ {"statusbar", TagFrame, frame_statusbar},
    /* 20 */ {"push", TagFrame, frame_push},
    /* 21 */ {"pop", TagFrame, frame_pop},
    /* 22 */ {"update", TagFrame, frame_update},
    /* 23 */ {"evth", TagFrame, frame_evth},
    /* 24 */ {"enable", TagWindow, window_enable},
    /* 25 */ {"disable", TagWindow, window_disable},
    /* 26 */ {"button", TagWindow, window_button},
    /* 27 */ {"bitmap", TagWindow, window_bitmap},
    /* 28 */ {"pixmap", TagWindow, window_pixmap},
    /* 29 */ {"bgcolor", TagWindow, window_bgcolor},
    /* 30 */ {"checkbox", TagWindow, window_checkbox},
    /* 31 */ {"close", TagWindow, window_close},
    /* 32 */ {"combobox", TagWindow, window_combobox},
    /* 33 */ {"cursor", TagWindow, window_cursor},
    /* 34 */ {"fgcolor", TagWindow, window_fgcolor},
    /* 35 */ {"font", TagWindow, window_font},
    /* 36 */ {"focus", TagWindow, window_focus},
    /* 37 */ {"get", TagWindow, window_get},
    /* 38 */ {"grid", TagWindow, window_grid},
    /* 39 */ {"hwnd", TagWindow, window_hwnd},
    /* 40 */ {"id", TagWindow, window_id},
    /* 41 */ {"notebook", TagWindow, window_notebook},
    /* 42 */ {"panel", TagWindow, window_panel},
    /* 43 */ {"push", TagWindow, window_push},
    /* 44 */ {"radiobox", TagWindow, window_radiobox},
    /* 45 */ {"html", TagWindow, window_html},
    /* 46 */ {"set", TagWindow, window_set},
    /* 47 */ {"size", TagWindow, window_size},
    /* 48 */ {"sizer", TagWindow, window_sizer},
    /* 49 */ {"slider", TagWindow, window_slider},
    /* 50 */ {"splitter", TagWindow, window_splitter},
    /* 51 */ {"statictext", TagWindow, window_statictext},
    /* 52 */ {"style", TagWindow, window_style},
    /* 53 */ {"textbox", TagWindow, window_textbox},
    /* 54 */ {"treeview", TagWindow, window_treeview},
    /* 55 */ {"refresh", TagWindow, window_refresh},
    /* 56 */ {"position", TagWindow, window_position},
    /* 57 */ {"wrap", TagWindow, window_wrap},
    /* 58 */ {"load", TagHtml, html_load},
    /* 59 */ {"font", TagHtml, html_font},
    /* 60 */ {"min", TagSplitter, splitter_min},
    /* 61 */ {"horizontal", TagSplitter, splitter_horizontal},
    /* 62 */ {"vertical", TagSplitter, splitter_vertical},
    /* 63 */ {"__get", TagGrid, grid___get},
    /* 64 */ {"__set", TagGrid, grid___set},
    /* 65 */ {"label", TagGrid, grid_label},
    /* 66 */ {"rows", TagGrid, grid_rows},
    /* 67 */ {"cols", TagGrid, grid_cols},
    /* 68 */ {"selcols", TagGrid, grid_selcols},
    /* 69 */ {"clear", TagGrid, grid_clear},
    /* 70 */ {"width", TagGrid, grid_width},
    /* 71 */ {"height", TagGrid, grid_height},
    /* 72 */ {"enable", TagGrid, grid_enable},
    /* 73 */ {"disable", TagGrid, grid_disable},
    /* 74 */ {"readonly", TagGrid, grid_readonly},
    /* 75 */ {"root", TagTree, tree_root},
    /* 76 */ {"append", TagTree, tree_append},
    /* 77 */ {"add", TagNotebook, notebook_add},
    /* 78 */ {"select", TagNotebook, notebook_select},
    /* 79 */ {"delete", TagNotebook, notebook_delete},
    /* 80 */ {"add", TagSizer, sizer_add},
    /* 81 */ {"sizer", TagSizer, sizer_sizer},
    /* 82 */ {"update", TagSizer, sizer_update},
    /* 83 */ {"width", TagSizer, sizer_width},
    /* 84 */ {"height", TagSizer, sizer_height},
    /* 85 */ {"check", TagMenuBar, menubar_check},
    /* 86 */ {"enable", TagMenuBar, menubar_enable},
    /* 87 */ {"label", TagMenuBar, menubar_label},
};

// Counts rows, with or without a handler, so setting a handler to null still compiles while adding
// or dropping a row stops the build until the number here is changed too. It does not notice a
// repeated name or a handler put in the wrong row.
static_assert(sizeof(guiPrimitives) / sizeof(guiPrimitives[0]) == 87,
              "kvw registers exactly 87 script functions");

// The comma runs the registration for its effect and then yields true, which gives the call a
// place in the initialization of a namespace-scope variable. The value says nothing about how many
// rows were registered. The order of such initializers across source files is not fixed, so
// api_add_primitive must not depend on an object that another file's initializer sets up.
const bool guiPrimitivesRegistered = (registerGuiPrimitives(), true);

}  // namespace

// Worked out from the table, not asked of the engine, so the answer is the same before and after
// registration. It uses the same null test as registerGuiPrimitives and must change together with
// it: with two null handlers among the 87 rows, both would arrive at 85.
int registeredGuiPrimitiveCount()
{
    int count = 0;
    for (const Registration& row : guiPrimitives)
        count += row.handler != nullptr;
    return count;
}

// Hands the rows to the engine in table order. No record is kept of having run, so a further call
// passes every row with a handler again. The names are string literals and stay valid for the
// whole run, even if the engine keeps only the pointers.
void registerGuiPrimitives()
{
    for (const Registration& row : guiPrimitives)
        if (row.handler)
            api_add_primitive(row.name, row.tag, row.handler);
}
