#include "files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

PathVetting& threadPathVetting() {
  thread_local PathVetting vetting;
  return vetting;
}

bool pathAllowed(const PathVetting& vetting, const std::string& path, int use) {
  if (!vetting.check) return true;
  // One check at a time in the process: a plug-in's own threads open files
  // while the script's thread may, and a host's check need not be safe to
  // run on two threads at once (PHP's is not).
  static std::recursive_mutex checking;
  std::lock_guard<std::recursive_mutex> hold(checking);
  return vetting.check(vetting.data, path.c_str(), use) == 0;
}

bool openedPath(int fd, std::string& out) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buf(4096);
  ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
  if (n <= 0 || size_t(n) >= buf.size()) return false;
  out.assign(buf.data(), size_t(n));
  return true;
}

namespace {

// name inside the resolved folder dir.
std::string inFolder(const std::string& dir, const std::string& name) { return dir + (dir == "/" ? "" : "/") + name; }

// Opens a file under a path check without acting on anything the check has
// not seen. The name is first resolved to an O_PATH descriptor, which
// creates, truncates and blocks on nothing (a FIFO, a device); the file it
// names is vetted and then opened through that descriptor, so no link can
// be swapped in between. A file not there yet is made by name inside its
// vetted folder (O_EXCL | O_NOFOLLOW), and a dangling link's target is
// vetted before it is made: a link inside the allowed area must not make a
// file outside it.
constexpr int kMaxLinks = 40;  // as the system follows at most

// errno's stand-in for "not a regular file" (a FIFO, a device, a socket),
// which the system has no code for.
constexpr int kNotRegular = -1;
// errno's stand-in for a path that leads through one of /proc's links to a
// file a process holds open: /dev/stdout, /dev/fd/N, /proc/self/fd/N.
constexpr int kHeldOpen = -2;
constexpr const char* kHeldOpenText = "names a file a process holds open";
constexpr const char* kProcLinkText = "leads through a process's link in /proc";

// errno's stand-in for a path that leads through another of /proc's links
// (a process's cwd, root, exe, map_files, ns): no file held open, yet
// reached past the names a host's check sees all the same.
constexpr int kProcLink = -3;
constexpr ino_t kProcRootIno = 1;  // /proc's own folder

// The components of path, empty ones and "." left out.
std::deque<std::string> pathParts(const std::string& path) {
  std::deque<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

// Resolves name as the system would, ordinary links followed, until it
// meets one of /proc's own links (a "magic" link: every link in a
// process's folder of /proc, while /proc/self and /proc/thread-self, at
// /proc's top, are ordinary ones), and tells which: kHeldOpen for a
// process's descriptor (a link in a folder named fd: /dev/stdout,
// /dev/fd/N, /proc/PID/fd/N), kProcLink for another, 0 for none (or a
// path that ends before one, missing or not).
int procLinkOnTheWay(const std::string& name) {
  int dir = ::open(!name.empty() && name[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::deque<std::string> parts = pathParts(name);
  int links = 0, found = 0;
  while (dir >= 0 && !parts.empty()) {
    std::string part = parts.front();
    parts.pop_front();
    struct stat st;
    if (::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    if (S_ISLNK(st.st_mode)) {
      struct statfs fs;
      struct stat here;
      if (::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC && ::fstat(dir, &here) == 0 &&
          here.st_ino != kProcRootIno) {
        std::string folder;
        found = openedPath(dir, folder) && folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/fd") == 0
                    ? kHeldOpen
                    : kProcLink;
        break;
      }
      std::vector<char> target(4096);
      ssize_t n = ::readlinkat(dir, part.c_str(), target.data(), target.size());
      if (n <= 0 || size_t(n) >= target.size() || ++links > kMaxLinks) break;
      std::string to(target.data(), size_t(n));
      std::deque<std::string> more = pathParts(to);
      parts.insert(parts.begin(), more.begin(), more.end());
      if (to[0] == '/') {
        ::close(dir);
        dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      continue;
    }
    int next = ::openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  if (dir >= 0) ::close(dir);
  return found;
}

// True when path, as written, names a descriptor through /dev (stdin,
// stdout, stderr, fd) or /proc (PID, self or thread-self, a task of one, fd).
// Used only where the system has no openat2, which alone also sees the
// links and spellings that lead there.
bool namesDescriptorByName(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  if (path.empty() || path[0] != '/' || parts.size() < 2) return false;
  if (parts[0] == "dev") return parts[1] == "stdin" || parts[1] == "stdout" || parts[1] == "stderr" || parts[1] == "fd";
  if (parts[0] != "proc") return false;
  for (size_t i = 2; i < parts.size(); i++)
    if (parts[i] == "fd") return true;
  return false;
}

// An O_PATH descriptor of name, resolved as the system resolves it (links
// followed), but never through one of /proc's links to a file a process
// holds open (errno kHeldOpen): the file such a link leads to may well be
// allowed (a page's output redirected to a file), yet it is the host's own
// output, input or log, never a script's to write or read.
int openPathOf(const std::string& name, int flags) {
  open_how how{};
  how.flags = uint64_t(O_PATH | O_CLOEXEC | flags);
  how.resolve = RESOLVE_NO_MAGICLINKS;
  int fd = int(::syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how));
  if (fd >= 0) return fd;
  if (errno == ELOOP) {
    // Too many links, or one of /proc's: only the latter gets further
    // without the rule (to a file, or to a name missing past it).
    fd = ::open(name.c_str(), O_PATH | O_CLOEXEC | flags);
    if (fd >= 0)
      ::close(fd);
    else if (errno == ELOOP)
      return -1;
    errno = procLinkOnTheWay(name) == kProcLink ? kProcLink : kHeldOpen;
    return -1;
  }
  if (errno != ENOSYS && errno != EPERM) return -1;
  // No openat2 (Linux before 5.6, or a filter that forbids it): by the name.
  if (namesDescriptorByName(name)) {
    errno = kHeldOpen;
    return -1;
  }
  return ::open(name.c_str(), O_PATH | O_CLOEXEC | flags);
}

// True when fd is of the kind flags ask for: a folder for O_DIRECTORY, else
// a regular file (or, unless regularOnly, any file but a folder).
// Otherwise false, with errno EISDIR, ENOTDIR or kNotRegular.
bool wantedKind(int fd, int flags, bool regularOnly = true) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  bool folder = (flags & O_DIRECTORY) != 0;
  if (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode) || (!regularOnly && !S_ISDIR(st.st_mode))) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : folder ? ENOTDIR : kNotRegular;
  return false;
}

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for events or the deadline passes (false, errno
// ETIMEDOUT).
bool waitUntil(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, int(std::min<long long>(left + 1, 1000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// A FIFO opened for writing without blocking refuses (ENXIO) while no
// reader has it open; a blocking open would wait for one, and so does this,
// until the deadline.
int openFifoWriterUntil(const std::string& name, int flags, Clock::time_point deadline) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
    errno = ENXIO;
    return -1;
  }
  for (;;) {
    int fd = ::open(name.c_str(), flags, 0666);
    if (fd >= 0 || errno != ENXIO) return fd;
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      errno = ETIMEDOUT;
      return -1;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
  }
}

int openChecked(const PathVetting& vetting, const std::string& name, int use, int flags, bool& refused,
                int depth = 0) {
  refused = false;
  int pathFd = openPathOf(name, 0);
  if (pathFd >= 0) {
    std::string actual;
    if (!openedPath(pathFd, actual) || !pathAllowed(vetting, actual, use)) {
      ::close(pathFd);
      refused = true;
      return -1;
    }
    // Only the kind of file asked for is opened: a FIFO or a device is never
    // opened at all, so it can neither block nor stream for ever.
    if (!wantedKind(pathFd, flags)) {
      int saved = errno;
      ::close(pathFd);
      errno = saved;
      return -1;
    }
    int fd = ::open(("/proc/self/fd/" + std::to_string(pathFd)).c_str(), flags & ~(O_CREAT | O_EXCL));
    int saved = errno;
    ::close(pathFd);
    errno = saved;
    return fd;
  }
  if (errno != ENOENT || !(flags & O_CREAT)) return -1;
  size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  int dirFd = openPathOf(dir, O_DIRECTORY);
  if (dirFd < 0) return -1;
  std::string actualDir;
  if (!openedPath(dirFd, actualDir) || !pathAllowed(vetting, inFolder(actualDir, base), use)) {
    ::close(dirFd);
    refused = true;
    return -1;
  }
  int fd = ::openat(dirFd, base.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EEXIST) {
    // A dangling link where the new file would go (or a file made meanwhile):
    // its target is vetted as a name of its own, as the system would follow it.
    std::vector<char> target(4096);
    ssize_t n = ::readlinkat(dirFd, base.c_str(), target.data(), target.size());
    ::close(dirFd);
    if (depth >= kMaxLinks) {
      errno = ELOOP;
      return -1;
    }
    std::string next = name;
    if (n > 0 && size_t(n) < target.size()) {
      next.assign(target.data(), size_t(n));
      if (next[0] != '/') next = inFolder(actualDir, next);
    }
    return openChecked(vetting, next, use, flags, refused, depth + 1);
  }
  int saved = errno;
  ::close(dirFd);
  errno = saved;
  return fd;
}

// True when stream's descriptor is another descriptor of the file opened
// as fd (st): never fd itself, which may have taken the number of a closed
// standard stream and is a file of its own.
bool sameFileAs(FILE* stream, int fd, const struct stat& st) {
  int standardFd = ::fileno(stream);
  struct stat standard;
  return standardFd >= 0 && standardFd != fd && ::fstat(standardFd, &standard) == 0 &&
         standard.st_dev == st.st_dev && standard.st_ino == st.st_ino;
}

// What print and the plug-ins' stdio have buffered for standard output or
// error goes out before the file opened (fd, st) is written, read or
// emptied when it is one of them (/dev/stdout, the pipe or terminal behind
// it), so that the two reach it in the order the script wrote them.
void flushIfStandard(int fd, const struct stat& st) {
  for (FILE* stream : {stdout, stderr})
    if (sameFileAs(stream, fd, st)) std::fflush(stream);
}

}  // namespace

std::string refusedMessage(std::string_view path) { return "access to '" + std::string(path) + "' refused"; }

int openVettedFd(const PathVetting& vetting, std::string_view path, int use, FileAccess access, std::string& why,
                 OpenFailure& failure, const Streams& streams, bool* standardOutput) {
  failure = OpenFailure::Refused;
  if (standardOutput) *standardOutput = false;
  std::string name(path);
  // The system would act on the path cut at the NUL: a different file.
  if (name.find('\0') != std::string::npos) {
    why = "the path contains a NUL byte";
    return -1;
  }
  // Under a check, a path through /proc's links fails for what it is,
  // whatever the host's check would make of its spelling.
  if (vetting.check) {
    int link = procLinkOnTheWay(name);
    if (link != 0) {
      failure = OpenFailure::System;
      why = link == kHeldOpen ? kHeldOpenText : kProcLinkText;
      return -1;
    }
  }
  if (!pathAllowed(vetting, name, use)) {
    why = refusedMessage(name);
    return -1;
  }
  bool writing = access == FileAccess::Write || access == FileAccess::Append;
  bool folder = access == FileAccess::Folder;
  // A host's check confines a script to regular files; so does a caller
  // that cannot wait on a stream against the run's clock.
  bool regularOnly = vetting.check || streams.mode == Streams::Refused;
  bool blocking = !regularOnly && streams.mode == Streams::Blocking;
  // Never truncate before the opened file has been vetted and its kind
  // known. O_NONBLOCK: a FIFO opened before its kind is known, or under a
  // deadline, must not wait for a writer or a reader.
  int flags = O_CLOEXEC | (blocking ? 0 : O_NONBLOCK) |
              (folder ? O_RDONLY | O_DIRECTORY
                      : writing ? O_WRONLY | O_CREAT | (access == FileAccess::Append ? O_APPEND : 0) : O_RDONLY);
  bool refused = false;
  int fd = vetting.check ? openChecked(vetting, name, use, flags, refused) : ::open(name.c_str(), flags, 0666);
  if (fd < 0 && errno == ENXIO && writing) {
    // A FIFO without a reader: refused where only regular files open,
    // else awaited until the deadline.
    if (regularOnly)
      errno = kNotRegular;
    else
      fd = openFifoWriterUntil(name, flags, streams.deadline);
  }
  if (fd >= 0 && !wantedKind(fd, flags, regularOnly)) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    fd = -1;
  }
  if (fd < 0) {
    if (refused) {
      why = refusedMessage(name);
      return -1;
    }
    failure = errno == ETIMEDOUT ? OpenFailure::TimedOut : OpenFailure::System;
    why = errno == kNotRegular ? "not a regular file"
          : errno == kHeldOpen ? kHeldOpenText
          : errno == kProcLink ? kProcLinkText
          : errno == ETIMEDOUT ? "time limit exceeded"
                               : std::strerror(errno);
    return -1;
  }
  struct stat st;
  bool known = ::fstat(fd, &st) == 0;
  bool regular = known && S_ISREG(st.st_mode);
  if (known && writing && sameFileAs(stdout, fd, st)) {
    // The process's own output: written where it stands, after what was
    // printed, as the shell's own redirections write it; never emptied (a
    // log that ">>" appends to keeps its lines).
    int shared = ::fcntl(::fileno(stdout), F_DUPFD_CLOEXEC, 0);
    int saved = errno;
    ::close(fd);
    if (shared < 0) {
      failure = OpenFailure::System;
      why = std::strerror(saved);
      return -1;
    }
    std::fflush(stdout);
    if (standardOutput) *standardOutput = true;
    failure = OpenFailure::None;
    return shared;
  }
  if (known) flushIfStandard(fd, st);
  // Reads and writes of a regular file wait as usual; a stream's wait only
  // until the deadline (readAll, writeAll).
  if (regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A pipe or a device is written as it is, as the shell's ">" does.
  if (access == FileAccess::Write && regular && ::ftruncate(fd, 0) != 0) {
    failure = OpenFailure::System;
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  failure = OpenFailure::None;
  return fd;
}

bool readAll(int fd, std::string& out, const Streams& streams) {
  return readAll(fd, [&out](const char* data, size_t n) { out.append(data, n); }, streams);
}

bool readAll(int fd, const std::function<void(const char*, size_t)>& sink, const Streams& streams) {
  bool waits = streams.mode == Streams::UntilDeadline && (::fcntl(fd, F_GETFL) & O_NONBLOCK);
  // On the heap: a web server's or a foreign caller's thread may have a small stack.
  std::vector<char> buf(65536);
  // A FIFO no writer has opened yet reads as its end: wait for the writer
  // (or its data) first, as a blocking open would have.
  if (waits && !waitUntil(fd, POLLIN, streams.deadline)) return false;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      sink(buf.data(), size_t(n));
      // A device that never runs dry (/dev/zero) ends at the deadline too.
      if (waits && Clock::now() >= streams.deadline) {
        errno = ETIMEDOUT;
        return false;
      }
    } else if (n == 0) {
      return true;
    } else if (errno == EAGAIN && waits) {
      if (!waitUntil(fd, POLLIN, streams.deadline)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

bool writeAll(int fd, const char* data, size_t n, const Streams& streams) {
  bool waits = streams.mode == Streams::UntilDeadline && (::fcntl(fd, F_GETFL) & O_NONBLOCK);
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= size_t(w);
    } else if (w < 0 && errno == EAGAIN && waits) {
      if (!waitUntil(fd, POLLOUT, streams.deadline)) return false;
    } else if (w < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string shortPath(std::string_view path, size_t room) {
  if (path.size() <= room) return std::string(path);
  if (room < 4) room = 4;
  size_t from = path.size() - (room - 3);
  while (from < path.size() && (uint8_t(path[from]) & 0xC0) == 0x80) from++;  // whole characters
  return "..." + std::string(path.substr(from));
}

}  // namespace kv
