// Binds 1,000,000 crafted keys and as many ordinary ones into an array the
// way mod_kv binds a form body (api_set_array_object, values made with no
// context), and prints the best CPU time of a few rounds for each. The
// crafted keys are integers that all had one hash in the engine's old,
// unkeyed table (engine/tests/flood_keys.h); both key sets are also written
// to files for the Lua side (flood.lua).
#include "kvlib.h"
#include "../../engine/tests/flood_keys.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

static double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double bind_ms(const std::vector<std::string>& keys, int rounds, const std::string& empty_script)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const double start = cpu_seconds();
        ScriptValue a = api_create_array(nullptr, 32);
        for (const std::string& k : keys) api_set_array_object(nullptr, a, k.c_str(), api_create_string(nullptr, "v"));
        const double ms = (cpu_seconds() - start) * 1e3;
        if (api_get_array_size(a) != static_cast<int32_t>(keys.size())) {
            std::fprintf(stderr, "flood_bench: %d keys bound of %zu\n", api_get_array_size(a), keys.size());
            std::exit(1);
        }
        if (ms < best) best = ms;
        // The values wait for the next run on this thread: one empty run frees them.
        char error[KV_MESSAGE_SIZE];
        ScriptModule m = api_parse_file(empty_script.c_str(), error);
        if (m) {
            api_exec_module(m, error);
            api_delete_module(m);
        }
    }
    return best;
}

// One key a line, for flood.lua.
static void write_keys(const std::string& path, const std::vector<std::string>& keys)
{
    std::ofstream out(path);
    for (const std::string& k : keys) out << k << '\n';
}

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    const size_t count = 1000000;
    const std::vector<std::string> crafted = kv_flood::integerKeys(count);
    const std::vector<std::string> ordinary = kv_flood::ordinaryIntegerKeys(count);
    write_keys(dir + "/flood_crafted.txt", crafted);
    write_keys(dir + "/flood_ordinary.txt", ordinary);
    const std::string empty = dir + "/flood_empty.kvs";
    std::ofstream(empty) << "\n";
    const double c = bind_ms(crafted, 3, empty), o = bind_ms(ordinary, 3, empty);
    std::printf("Kavla: 1,000,000 crafted keys %.0f ms, ordinary %.0f ms, crafted/ordinary %.2f\n", c, o, c / o);
    return 0;
}
