// Eight threads, each parsing and running its own module 500 times while
// calling a plug-in's primitives: built with ThreadSanitizer by the tests.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kvlib.h"

extern "C" ScriptValue add_numbers(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  return api_create_integer(ctx, api_get_integer(ctx, argv[0]) + api_get_integer(ctx, argv[1]));
}

int main() {
  api_add_primitive("add_numbers", 0, add_numbers);
  // The process id in the name keeps test programs running at the same time off each other's
  // script.
  std::string path = "/tmp/kvlib-threads-" + std::to_string(getpid()) + ".kvs";
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before a thread parses it.
  std::ofstream(path) << "var s = 0;\nfor (var i = 0; i < 100; i++) s = add_numbers(s, i);\n"
                         "var a = [s, \"text\" + s];\nOUT.r = a[0] + ID;\n";
  // Each thread writes only its own element and main reads them after the joins, so the counts
  // need no lock.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    // t is captured by value because the loop goes on changing it.
    threads.emplace_back([&, t] {
      for (int k = 0; k < 500; k++) {
        char error[KV_MESSAGE_SIZE] = "";
        ScriptModule m = api_parse_file(path.c_str(), error);
        if (!m) { failures[t]++; continue; }
        EngineContext ctx = api_get_context(m);
        ScriptValue out = api_create_array(ctx, 1);
        api_set_object(ctx, "OUT", out);
        api_set_object(ctx, "ID", api_create_integer(nullptr, k));
        // The script sums 0 to 99, which is 4950, and adds ID: k = 7 must give 4957.
        if (api_exec_module(m, error) != 1 || api_get_integer(ctx, api_get_array_object(ctx, out, "r")) != 4950 + k)
          failures[t]++;
        if (k % 50 == 0) api_add_primitive("add_numbers", 0, add_numbers);  // registering while others run
        api_delete_module(m);
      }
    });
  }
  // Every pass parses the file again, so it may be removed only after all threads end.
  for (auto& th : threads) th.join();
  std::remove(path.c_str());
  int total = 0;
  for (int f : failures) total += f;
  std::printf("%d runs, %d failed\n", 8 * 500, total);
  return total == 0 ? 0 : 1;
}
