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

struct Registration {
    const char* name;
    TypeTag tag;
    PrimitiveHandler handler;
};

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
    /* 10 */ {"directory", TagFrame, nullptr},
    /* 11 */ {"file", TagFrame, nullptr},
    /* 12 */ {"color", TagFrame, nullptr},
    /* 13 */ {"font", TagFrame, nullptr},
    /* 14 */ {"icon", TagFrame, frame_icon},
    /* 15 */ {"title", TagFrame, frame_title},
    /* 16 */ {"size", TagFrame, frame_size},
    /* 17 */ {"menubar", TagFrame, nullptr},
    /* 18 */ {"toolbar", TagFrame, nullptr},
    /* 19 */ {"statusbar", TagFrame, nullptr},
    /* 20 */ {"push", TagFrame, frame_push},
    /* 21 */ {"pop", TagFrame, frame_pop},
    /* 22 */ {"update", TagFrame, frame_update},
    /* 23 */ {"evth", TagFrame, frame_evth},
    /* 24 */ {"enable", TagWindow, nullptr},
    /* 25 */ {"disable", TagWindow, nullptr},
    /* 26 */ {"button", TagWindow, nullptr},
    /* 27 */ {"bitmap", TagWindow, nullptr},
    /* 28 */ {"pixmap", TagWindow, nullptr},
    /* 29 */ {"bgcolor", TagWindow, nullptr},
    /* 30 */ {"checkbox", TagWindow, nullptr},
    /* 31 */ {"close", TagWindow, nullptr},
    /* 32 */ {"combobox", TagWindow, nullptr},
    /* 33 */ {"cursor", TagWindow, nullptr},
    /* 34 */ {"fgcolor", TagWindow, nullptr},
    /* 35 */ {"font", TagWindow, nullptr},
    /* 36 */ {"focus", TagWindow, nullptr},
    /* 37 */ {"get", TagWindow, nullptr},
    /* 38 */ {"grid", TagWindow, nullptr},
    /* 39 */ {"hwnd", TagWindow, nullptr},
    /* 40 */ {"id", TagWindow, nullptr},
    /* 41 */ {"notebook", TagWindow, nullptr},
    /* 42 */ {"panel", TagWindow, nullptr},
    /* 43 */ {"push", TagWindow, nullptr},
    /* 44 */ {"radiobox", TagWindow, nullptr},
    /* 45 */ {"html", TagWindow, nullptr},
    /* 46 */ {"set", TagWindow, nullptr},
    /* 47 */ {"size", TagWindow, nullptr},
    /* 48 */ {"sizer", TagWindow, nullptr},
    /* 49 */ {"slider", TagWindow, nullptr},
    /* 50 */ {"splitter", TagWindow, nullptr},
    /* 51 */ {"statictext", TagWindow, nullptr},
    /* 52 */ {"style", TagWindow, nullptr},
    /* 53 */ {"textbox", TagWindow, nullptr},
    /* 54 */ {"treeview", TagWindow, nullptr},
    /* 55 */ {"refresh", TagWindow, nullptr},
    /* 56 */ {"position", TagWindow, nullptr},
    /* 57 */ {"wrap", TagWindow, nullptr},
    /* 58 */ {"load", TagHtml, nullptr},
    /* 59 */ {"font", TagHtml, nullptr},
    /* 60 */ {"min", TagSplitter, nullptr},
    /* 61 */ {"horizontal", TagSplitter, nullptr},
    /* 62 */ {"vertical", TagSplitter, nullptr},
    /* 63 */ {"__get", TagGrid, nullptr},
    /* 64 */ {"__set", TagGrid, nullptr},
    /* 65 */ {"label", TagGrid, nullptr},
    /* 66 */ {"rows", TagGrid, nullptr},
    /* 67 */ {"cols", TagGrid, nullptr},
    /* 68 */ {"selcols", TagGrid, nullptr},
    /* 69 */ {"clear", TagGrid, nullptr},
    /* 70 */ {"width", TagGrid, nullptr},
    /* 71 */ {"height", TagGrid, nullptr},
    /* 72 */ {"enable", TagGrid, nullptr},
    /* 73 */ {"disable", TagGrid, nullptr},
    /* 74 */ {"readonly", TagGrid, nullptr},
    /* 75 */ {"root", TagTree, nullptr},
    /* 76 */ {"append", TagTree, nullptr},
    /* 77 */ {"add", TagNotebook, nullptr},
    /* 78 */ {"select", TagNotebook, nullptr},
    /* 79 */ {"delete", TagNotebook, nullptr},
    /* 80 */ {"add", TagSizer, nullptr},
    /* 81 */ {"sizer", TagSizer, nullptr},
    /* 82 */ {"update", TagSizer, nullptr},
    /* 83 */ {"width", TagSizer, nullptr},
    /* 84 */ {"height", TagSizer, nullptr},
    /* 85 */ {"check", TagMenuBar, nullptr},
    /* 86 */ {"enable", TagMenuBar, nullptr},
    /* 87 */ {"label", TagMenuBar, nullptr},
};

static_assert(sizeof(guiPrimitives) / sizeof(guiPrimitives[0]) == 87,
              "kvw registers exactly 87 script functions");

const bool guiPrimitivesRegistered = (registerGuiPrimitives(), true);

}  // namespace

int registeredGuiPrimitiveCount()
{
    int count = 0;
    for (const Registration& row : guiPrimitives)
        count += row.handler != nullptr;
    return count;
}

void registerGuiPrimitives()
{
    for (const Registration& row : guiPrimitives)
        if (row.handler)
            api_add_primitive(row.name, row.tag, row.handler);
}
