// kvrun: runs one script file headless, with its arguments in ARGV.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kvlib.h"

namespace {

// A standard descriptor the caller left closed (kvrun s.kvs >&-) gets
// /dev/null, before anything can open a file: otherwise the first file a
// script opens would take its number, and what is printed would land in it.
void fillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// Flushes the standard output; false, with the first reason a flush gave
// in reason, once a write to it has failed (a full device, a file-size
// limit), now or before.
bool flushStandardOutput(int& reason) {
  errno = 0;
  if (std::fflush(stdout) != 0 && reason == 0) reason = errno ? errno : EIO;
  return reason == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  fillClosedStandardDescriptors();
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
  // What the script printed goes out before its error.
  int reason = 0;
  flushStandardOutput(reason);
  if (ok <= 0) std::fprintf(stderr, "%s\n", error);
  // Values destroyed with the module may still write (an animation's end)
  // and report a failure they could not raise.
  api_delete_module(module);
  // What the script printed must have arrived.
  bool written = flushStandardOutput(reason);
  if (!written)
    std::fprintf(stderr, "kvrun: cannot write the standard output: %s\n",
                 std::strerror(reason ? reason : EIO));
  bool noneReported = api_report_failure(nullptr) == 0;
  return ok > 0 && written && noneReported ? 0 : 1;
}
