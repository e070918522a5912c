// Buffers of numbers, views over memory that hosts and plug-ins lend, and
// whole-file reading and writing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "array.h"
#include "builtins.h"
#include "files.h"

namespace kv {

namespace {

BufKind kindArg(Context& c, const char* fn, Value* argv, int i) {
  BufKind k;
  if (argv[i].t != Type::Str || !parseBufKind(argv[i].s->view(), k))
    argError(c, fn, "the kind must be \"double\", \"float\", \"int\" or \"byte\"");
  return k;
}

// Where lent memory starts and how many bytes the engine knows it spans (-1: unknown).
struct Lent {
  char* data;
  int64_t bytes;
};

Lent lentArg(Context& c, const char* fn, const Value& v) {
  if (v.t == Type::Buf) return {static_cast<char*>(v.b->data), bufCount(v.b) * int64_t(bufElemSize(v.b->kind))};
  if (v.t == Type::User && v.u->tag == 0) return {static_cast<char*>(v.u->ptr), v.u->bytes};
  if (v.t == Type::User) argError(c, fn, "the objects of plug-ins are not memory to read or write");
  argError(c, fn, std::string("needs a buffer or lent memory, not ") + typeName(v.t));
}

// The element count for a view or copy, checked against what is known.
int64_t countFor(Context& c, const char* fn, const Lent& l, BufKind kind, int argc, Value* argv, int i) {
  int64_t es = int64_t(bufElemSize(kind));
  if (argc > i && argv[i].t != Type::Null) {
    int64_t n = intArg(c, fn, argv, i);
    if (n < 0) argError(c, fn, "a count cannot be negative");
    if (l.bytes >= 0 && n > l.bytes / es)
      argError(c, fn, std::to_string(n) + " elements of " + std::to_string(es) + " bytes run past the " +
                          std::to_string(l.bytes) + " bytes available");
    return n;
  }
  if (l.bytes < 0) argError(c, fn, "the length of this memory is unknown; give a count");
  return l.bytes / es;
}

Value b_buffer(Context& c, int argc, Value* argv) {
  needArgs(c, "buffer", argc, 2);
  BufKind kind = kindArg(c, "buffer", argv, 0);
  if (argv[1].t == Type::Arr) {
    Arr* a = argv[1].a;
    Value out = newBuf(kind, int64_t(a->size()));
    for (size_t i = 0; i < a->size(); i++) {
      if (!a->vals[i].isNumber()) argError(c, "buffer", "element " + std::to_string(i) + " is not a number");
      bufSet(out.b, int64_t(i), a->vals[i].num());
    }
    return out;
  }
  int64_t n = intArg(c, "buffer", argv, 1);
  if (n < 0) argError(c, "buffer", "a count cannot be negative");
  return newBuf(kind, n);
}

Value b_view(Context& c, int argc, Value* argv) {
  needArgs(c, "view", argc, 2);
  Lent l = lentArg(c, "view", argv[0]);
  BufKind kind = kindArg(c, "view", argv, 1);
  int64_t n = countFor(c, "view", l, kind, argc, argv, 2);
  return newView(kind, n, l.data, argv[0]);
}

Value b_copy(Context& c, int argc, Value* argv) {
  needArgs(c, "copy", argc, 2);
  Lent l = lentArg(c, "copy", argv[0]);
  BufKind kind = kindArg(c, "copy", argv, 1);
  int64_t n = countFor(c, "copy", l, kind, argc, argv, 2);
  Value out = newBuf(kind, n);
  if (n) std::memcpy(out.b->data, l.data, size_t(n) * bufElemSize(kind));
  return out;
}

// The bytes a text may occupy in lent memory: the known length, an
// explicit maximum, or the smaller of the two.
int64_t textBound(Context& c, const char* fn, const Lent& l, int argc, Value* argv, int i) {
  int64_t bound = l.bytes;
  if (argc > i && argv[i].t != Type::Null) {
    int64_t max = intArg(c, fn, argv, i);
    if (max <= 0) argError(c, fn, "the maximum must be positive");
    if (bound < 0 || max < bound) bound = max;
  }
  if (bound < 0) argError(c, fn, "the length of this memory is unknown; give a maximum");
  return bound;
}

Value b_puttext(Context& c, int argc, Value* argv) {
  needArgs(c, "puttext", argc, 2);
  Lent l = lentArg(c, "puttext", argv[0]);
  int64_t bound = textBound(c, "puttext", l, argc, argv, 2);
  if (bound == 0) argError(c, "puttext", "no room for a text in 0 bytes");
  Value held = textValue(argv[1]);
  std::string_view text = held.s->view();
  size_t n = text.size() < size_t(bound - 1) ? text.size() : size_t(bound - 1);
  std::memcpy(l.data, text.data(), n);
  l.data[n] = 0;
  return Value::integer(int64_t(n));
}

Value b_gettext(Context& c, int argc, Value* argv) {
  needArgs(c, "gettext", argc, 1);
  Lent l = lentArg(c, "gettext", argv[0]);
  int64_t bound = textBound(c, "gettext", l, argc, argv, 1);
  const void* end = std::memchr(l.data, 0, size_t(bound));
  size_t n = end ? size_t(static_cast<const char*>(end) - l.data) : size_t(bound);
  return strValue(std::string_view(l.data, n));
}

// A descriptor closed however the builtin leaves.
struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

// Without a host's check, pipes, FIFOs and devices open as the shell opens
// them; under a time limit they are waited on only until the run's deadline.
Streams scriptStreams(const Context& c) {
  Streams s;
  if (c.limited) {
    s.mode = Streams::UntilDeadline;
    s.deadline = c.deadline;
  }
  return s;
}

// Opens a file a script names, through the host's path check.
int openForScript(Context& c, const char* fn, std::string_view path, int use, bool append, const Streams& streams,
                  bool* standardOutput = nullptr) {
  std::string why;
  OpenFailure failure;
  bool writing = use == KV_PATH_WRITE;
  FileAccess access = writing ? (append ? FileAccess::Append : FileAccess::Write) : FileAccess::Read;
  int fd = openVettedFd(c.mod->vetting, path, use, access, why, failure, streams, standardOutput);
  if (fd >= 0) return fd;
  if (failure == OpenFailure::Refused) argError(c, fn, why);
  if (failure == OpenFailure::TimedOut) c.fail("time limit exceeded");
  argError(c, fn, "cannot open '" + std::string(path) + "'" + (writing ? " for writing: " : ": ") + why);
}

Value b_writefile(Context& c, int argc, Value* argv) {
  needArgs(c, "writefile", argc, 2);
  std::string_view path = strArg(c, "writefile", argv, 0);
  bool append = argc > 2 && truthy(argv[2]);
  Value text;
  const char* data;
  size_t n;
  if (argv[1].t == Type::Buf) {
    data = static_cast<const char*>(argv[1].b->data);
    n = size_t(bufCount(argv[1].b)) * bufElemSize(argv[1].b->kind);
  } else {
    text = textValue(argv[1]);
    data = text.s->data;
    n = text.s->len;
  }
  Streams streams = scriptStreams(c);
  bool standardOutput = false;
  Descriptor f{openForScript(c, "writefile", path, KV_PATH_WRITE, append, streams, &standardOutput)};
  // The process's own output is written through print's stream, so the
  // two keep the script's order; it goes out now, as a file's write does.
  bool written = standardOutput ? std::fwrite(data, 1, n, stdout) == n && std::fflush(stdout) == 0
                                : writeAll(f.fd, data, n, streams);
  if (!written) {
    if (errno == ETIMEDOUT) c.fail("time limit exceeded");
    argError(c, "writefile", "cannot write '" + std::string(path) + "': " + std::strerror(errno));
  }
  return Value::integer(int64_t(n));
}

Value b_readfile(Context& c, int argc, Value* argv) {
  needArgs(c, "readfile", argc, 1);
  std::string_view path = strArg(c, "readfile", argv, 0);
  Streams streams = scriptStreams(c);
  Descriptor f{openForScript(c, "readfile", path, KV_PATH_READ, false, streams)};
  // Read straight into the string: a file as long as it says is charged
  // before a byte is read, and one that grows while it is read (or a pipe)
  // is charged as it grows.
  TextOut out;
  struct stat st;
  if (fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (uint64_t(st.st_size) > UINT32_MAX - 64) argError(c, "readfile", "'" + std::string(path) + "' is too large");
    out.reserve(size_t(st.st_size));
  }
  if (!readAll(f.fd, [&out](const char* data, size_t n) { out.append(data, n); }, streams)) {
    if (errno == ETIMEDOUT) c.fail("time limit exceeded");
    argError(c, "readfile", "cannot read '" + std::string(path) + "'");
  }
  return std::move(out.v);
}

}  // namespace

const BuiltinEntry kBufferBuiltins[] = {
    {"buffer", b_buffer},   {"view", b_view},           {"copy", b_copy},         {"puttext", b_puttext},
    {"gettext", b_gettext}, {"writefile", b_writefile}, {"readfile", b_readfile}, {nullptr, nullptr},
};

}  // namespace kv
