// Handlers of kvw's script functions, named <receiver>_<script name>:
// `global_` for the functions of tag 0, `frame_` for methods of the main frame.
#pragma once

#include "kvlib.h"

#define KVW_HANDLER(name) extern "C" ScriptValue name(EngineContext ctx, int32_t argc, ScriptValue* argv)

// Global functions.
KVW_HANDLER(global_wxmsg);
KVW_HANDLER(global_wxframe);
KVW_HANDLER(global_wxcast);
KVW_HANDLER(global_wxactive);
KVW_HANDLER(global_wxsize);
KVW_HANDLER(global_wxexit);
KVW_HANDLER(global_wxexec);
KVW_HANDLER(global_wxsplit);

// Methods of the main frame.
KVW_HANDLER(frame_timer);
KVW_HANDLER(frame_icon);
KVW_HANDLER(frame_title);
KVW_HANDLER(frame_size);
KVW_HANDLER(frame_push);
KVW_HANDLER(frame_pop);
KVW_HANDLER(frame_update);
KVW_HANDLER(frame_evth);

// Methods of any window (`window_`), of sizers, splitters and notebooks.
KVW_HANDLER(window_enable);
KVW_HANDLER(window_disable);
KVW_HANDLER(window_button);
KVW_HANDLER(window_bitmap);
KVW_HANDLER(window_pixmap);
KVW_HANDLER(window_bgcolor);
KVW_HANDLER(window_checkbox);
KVW_HANDLER(window_close);
KVW_HANDLER(window_combobox);
KVW_HANDLER(window_cursor);
KVW_HANDLER(window_fgcolor);
KVW_HANDLER(window_font);
KVW_HANDLER(window_focus);
KVW_HANDLER(window_get);
KVW_HANDLER(window_hwnd);
KVW_HANDLER(window_id);
KVW_HANDLER(window_notebook);
KVW_HANDLER(window_panel);
KVW_HANDLER(window_radiobox);
KVW_HANDLER(window_set);
KVW_HANDLER(window_size);
KVW_HANDLER(window_sizer);
KVW_HANDLER(window_slider);
KVW_HANDLER(window_splitter);
KVW_HANDLER(window_statictext);
KVW_HANDLER(window_style);
KVW_HANDLER(window_textbox);
KVW_HANDLER(window_refresh);
KVW_HANDLER(window_position);
KVW_HANDLER(window_wrap);
KVW_HANDLER(splitter_min);
KVW_HANDLER(splitter_horizontal);
KVW_HANDLER(splitter_vertical);
KVW_HANDLER(notebook_add);
KVW_HANDLER(notebook_select);
KVW_HANDLER(notebook_delete);
KVW_HANDLER(sizer_add);
KVW_HANDLER(sizer_sizer);
KVW_HANDLER(sizer_update);
KVW_HANDLER(sizer_width);
KVW_HANDLER(sizer_height);

// Event binding, dialogs and bars of the frame, grids, trees, HTML windows
// and menu-bar items.
KVW_HANDLER(window_push);
KVW_HANDLER(window_grid);
KVW_HANDLER(window_html);
KVW_HANDLER(window_treeview);
KVW_HANDLER(frame_directory);
KVW_HANDLER(frame_file);
KVW_HANDLER(frame_color);
KVW_HANDLER(frame_font);
KVW_HANDLER(frame_menubar);
KVW_HANDLER(frame_toolbar);
KVW_HANDLER(frame_statusbar);
KVW_HANDLER(html_load);
KVW_HANDLER(html_font);
KVW_HANDLER(grid___get);
KVW_HANDLER(grid___set);
KVW_HANDLER(grid_label);
KVW_HANDLER(grid_rows);
KVW_HANDLER(grid_cols);
KVW_HANDLER(grid_selcols);
KVW_HANDLER(grid_clear);
KVW_HANDLER(grid_width);
KVW_HANDLER(grid_height);
KVW_HANDLER(grid_enable);
KVW_HANDLER(grid_disable);
KVW_HANDLER(grid_readonly);
KVW_HANDLER(tree_root);
KVW_HANDLER(tree_append);
KVW_HANDLER(menubar_check);
KVW_HANDLER(menubar_enable);
KVW_HANDLER(menubar_label);
