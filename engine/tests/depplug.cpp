// A plug-in that needs a library of its own, found beside it through
// RUNPATH $ORIGIN only (as a plug-in shipped with its helper is linked).
#include "kvlib.h"

extern "C" int dephelper_answer();

extern "C" ScriptValue dp_answer(EngineContext ctx, int32_t, ScriptValue*) {
  return api_create_integer(ctx, dephelper_answer());
}

namespace {
struct Registrar {
  Registrar() { api_add_primitive("dp_answer", 0, dp_answer); }
} registrar;
}  // namespace
