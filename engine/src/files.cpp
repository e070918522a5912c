#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kv {

PathVetting& threadPathVetting() {
  thread_local PathVetting vetting;
  return vetting;
}

bool pathAllowed(const PathVetting& vetting, const std::string& path, int use) {
  return !vetting.check || vetting.check(vetting.data, path.c_str(), use) == 0;
}

namespace {

// The path of the file behind an open descriptor, as the system resolved it.
bool openedPath(int fd, std::string& out) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buf(4096);
  ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
  if (n <= 0 || size_t(n) >= buf.size()) return false;
  out.assign(buf.data(), size_t(n));
  return true;
}

}  // namespace

std::FILE* openVetted(const PathVetting& vetting, std::string_view path, int use, bool append, std::string& why,
                      OpenFailure& failure) {
  failure = OpenFailure::Refused;
  std::string name(path);
  // The system would act on the path cut at the NUL: a different file.
  if (name.find('\0') != std::string::npos) {
    why = "the path contains a NUL byte";
    return nullptr;
  }
  if (!pathAllowed(vetting, name, use)) {
    why = "access to '" + name + "' refused";
    return nullptr;
  }
  bool writing = use == KV_PATH_WRITE;
  // Never truncate before the opened file has been vetted.
  int flags = O_CLOEXEC | (writing ? O_WRONLY | O_CREAT | (append ? O_APPEND : 0) : O_RDONLY);
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) {
    failure = OpenFailure::System;
    why = std::strerror(errno);
    return nullptr;
  }
  if (vetting.check) {
    std::string actual;
    if (!openedPath(fd, actual) || !pathAllowed(vetting, actual, use)) {
      ::close(fd);
      why = "access to '" + name + "' refused";
      return nullptr;
    }
  }
  if (writing && !append && ::ftruncate(fd, 0) != 0 && errno != EINVAL) {
    failure = OpenFailure::System;
    why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, writing ? (append ? "ab" : "wb") : "rb");
  if (!f) {
    failure = OpenFailure::System;
    why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  failure = OpenFailure::None;
  return f;
}

bool readAll(std::FILE* f, std::string& out) {
  // On the heap: a web server's or a foreign caller's thread may have a small stack.
  std::vector<char> buf(65536);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  return !std::ferror(f);
}

std::string shortPath(std::string_view path, size_t room) {
  if (path.size() <= room) return std::string(path);
  if (room < 4) room = 4;
  size_t from = path.size() - (room - 3);
  while (from < path.size() && (uint8_t(path[from]) & 0xC0) == 0x80) from++;  // whole characters
  return "..." + std::string(path.substr(from));
}

}  // namespace kv
