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
