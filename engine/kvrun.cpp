// kvrun: runs one script file headless, with its arguments in ARGV.
#include <cstdio>

#include "kvlib.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kvrun script.kvs [arguments...]\n");
    return 2;
  }
  char error[KV_MESSAGE_SIZE] = "";
  ScriptModule module = api_parse_file(argv[1], error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  EngineContext ctx = api_get_context(module);
  ScriptValue args = api_create_array(ctx, argc - 2);
  for (int i = 2; i < argc; i++) api_set_array_object2(ctx, args, i - 2, api_create_string(ctx, argv[i]));
  api_set_object(ctx, "ARGV", args);
  int ok = api_exec_module(module, error);
  std::fflush(stdout);
  if (ok <= 0) std::fprintf(stderr, "%s\n", error);
  api_delete_module(module);
  return ok > 0 ? 0 : 1;
}
