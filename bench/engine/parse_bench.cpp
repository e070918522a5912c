// Parses one script file many times through the engine's C interface and
// prints the mean time of api_parse_file + api_delete_module, the work a host
// does per request before it runs anything: wall time, and this process's CPU
// time, which a busy machine disturbs less.
#include "kvlib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: parse_bench script.kvs [repetitions]\n");
        return 2;
    }
    const char* path = argv[1];
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int batches = 10;
    const int per_batch = std::max(1, repetitions / batches);

    auto parse_once = [path]() {
        char error[KV_MESSAGE_SIZE] = "";
        ScriptModule module = api_parse_file(path, error);
        if (!module) {
            std::fprintf(stderr, "parse failed: %s\n", error);
            std::exit(1);
        }
        api_delete_module(module);
    };

    for (int i = 0; i < 50; ++i) parse_once();   // warm caches and the allocator

    auto cpu_seconds = []() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec * 1e-9;
    };
    using clock = std::chrono::steady_clock;
    const double cpu_start = cpu_seconds();
    double total_us = 0, best_batch_us = 1e300;
    for (int b = 0; b < batches; ++b) {
        const auto start = clock::now();
        for (int i = 0; i < per_batch; ++i) parse_once();
        const double batch_us = std::chrono::duration<double, std::micro>(clock::now() - start).count();
        total_us += batch_us;
        best_batch_us = std::min(best_batch_us, batch_us / per_batch);
    }
    const int parses = batches * per_batch;
    const double cpu_us = (cpu_seconds() - cpu_start) * 1e6;
    std::printf("parse+delete of %s (%d parses): wall mean %.1f us, best batch mean %.1f us; CPU mean %.1f us\n",
                path, parses, total_us / parses, best_batch_us, cpu_us / parses);
    return 0;
}
