// What the undo log costs a run under a memory limit that rewrites an array
// an earlier run made: every element's first value is logged so that a run
// failing on the limit can put it back. Run 1 makes G, N integers (default
// 1,000,000); run 2 replaces each element once. Prints run 2's peak
// resident memory above what the process held before it, per element, and
// its CPU time against the same run under no limit (no log), best of ROUNDS.
// Usage: undo_bench [N [ROUNDS]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kvlib.h"

namespace {

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

double cpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Result {
  double seconds;
  long peakKb;
};

Result rewrite(const std::string& path, long n, int64_t limit) {
  char error[KV_MESSAGE_SIZE];
  ScriptModule m = api_parse_file(path.c_str(), error);
  if (!m) { std::fprintf(stderr, "%s\n", error); std::exit(1); }
  EngineContext ctx = api_get_context(m);
  api_set_memory_limit(ctx, limit);
  api_set_object(ctx, "N", api_create_integer(ctx, n));
  api_set_object(ctx, "RUN", api_create_integer(ctx, 1));
  if (!api_exec_module(m, error)) { std::fprintf(stderr, "%s\n", error); std::exit(1); }
  api_set_object(ctx, "RUN", api_create_integer(ctx, 2));
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts from here
  long before = statusKb("VmRSS:");
  double t0 = cpuSeconds();
  if (!api_exec_module(m, error)) { std::fprintf(stderr, "%s\n", error); std::exit(1); }
  Result r{cpuSeconds() - t0, statusKb("VmHWM:") - before};
  api_delete_module(m);
  return r;
}

// In a child process of its own, so that no memory an earlier round freed
// is there to be taken again without showing.
Result measured(const std::string& path, long n, int64_t limit) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    Result r = rewrite(path, n, limit);
    if (write(fds[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r{0, 0};
  if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) std::exit(1);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string path = "/tmp/undo_bench_" + std::to_string(getpid()) + ".kvs";
  std::ofstream(path) << "function make(n) { var a = []; for (var i = 0; i < n; i++) push(a, i); return a; }\n"
                         "function rewrite(a, n) { for (var i = 0; i < n; i++) a[i] = i + 1; }\n"
                         "if (RUN == 1) G = make(N); else rewrite(G, N);\n";
  Result off{1e9, 0}, on{1e9, 0};
  for (int i = 0; i < rounds; i++) {
    Result a = measured(path, n, 0), b = measured(path, n, int64_t(1) << 40);
    off.seconds = std::min(off.seconds, a.seconds);
    on.seconds = std::min(on.seconds, b.seconds);
    off.peakKb = std::max(off.peakKb, a.peakKb);
    on.peakKb = std::max(on.peakKb, b.peakKb);
  }
  unlink(path.c_str());
  std::printf("%ld elements rewritten once, best of %d\n", n, rounds);
  std::printf("no limit:    %.1f ms CPU, peak +%.1f MiB\n", off.seconds * 1e3, off.peakKb / 1024.0);
  std::printf("under limit: %.1f ms CPU, peak +%.1f MiB (%.1f bytes per element), %.2fx the CPU\n", on.seconds * 1e3,
              on.peakKb / 1024.0, on.peakKb * 1024.0 / double(n), on.seconds / off.seconds);
  return 0;
}
