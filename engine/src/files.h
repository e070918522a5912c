// Files that scripts name: paths holding a NUL byte are refused, and a
// host's path check sees both the name and the file actually opened.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "../kvlib.h"

namespace kv {

struct PathVetting {
  PathCheck check = nullptr;
  void* data = nullptr;
};

// The check installed on the calling thread (api_set_path_check).
PathVetting& threadPathVetting();

// TimedOut: a FIFO's peer did not come before the deadline (Streams).
enum class OpenFailure { None, Refused, System, TimedOut };

// What a file is opened for: reading an existing regular file, writing a
// regular file from its start or at its end (made when missing), or an
// existing folder (a read-only descriptor of it).
enum class FileAccess { Read, Write, Append, Folder };

// What becomes of a file that is no regular file (a pipe, a FIFO, a
// character device) where no host's check confines the script; under a
// check only regular files ever open, whatever is asked here.
//  - Blocking: opened, read and written as the shell would (a FIFO's open
//    waits for its peer, a read for data);
//  - UntilDeadline: opened without blocking and handed over non-blocking,
//    so that the caller's reads and writes (readAll, writeAll) wait only
//    until deadline; a FIFO's open waits for its peer until then too;
//  - Refused: "not a regular file", for a reader the engine cannot bound
//    (a plug-in's, under a time limit).
struct Streams {
  enum Mode { Blocking, UntilDeadline, Refused } mode = Blocking;
  std::chrono::steady_clock::time_point deadline{};
};

// Opens path for access under the check, which sees it as use. Under a
// check only a regular file (a folder for Folder) is opened: a FIFO, a
// device or a socket is not a regular file and opens nothing; without one,
// such files open as streams says. Returns the descriptor (close-on-exec;
// blocking, but for a stream opened UntilDeadline), or -1 with the reason
// in why: "access to 'path' refused" (Refused) or the system's text
// (System), "not a regular file" for a file of a kind refused, and errno
// ETIMEDOUT with why "time limit exceeded" when a FIFO's peer did not come
// before the deadline.
// A file opened for writing that is the process's own standard output (the
// same file as stdout's descriptor: /dev/stdout, the pipe or the file the
// shell redirected it to) is neither emptied nor written at an offset of its
// own: the descriptor returned is a duplicate of stdout's (sharing its
// offset and its append mode), what stdout buffered goes out first, and
// *standardOutput (when given) says so, for a caller that writes through
// stdout itself. Nothing buffered is ever flushed into a file just opened
// (a descriptor that took the place of a closed standard output).
int openVettedFd(const PathVetting& vetting, std::string_view path, int use, FileAccess access, std::string& why,
                 OpenFailure& failure, const Streams& streams = Streams(), bool* standardOutput = nullptr);

// "access to 'path' refused".
std::string refusedMessage(std::string_view path);

// The path of the file behind an open descriptor, as the system resolved
// it; false when the system cannot tell.
bool openedPath(int fd, std::string& out);

// True when the check allows path for use (always, without a check).
bool pathAllowed(const PathVetting& vetting, const std::string& path, int use);

// Reads the rest of fd into out, and writes n bytes of data to fd. A
// non-blocking descriptor (a stream opened UntilDeadline) is waited on
// until streams' deadline. false on failure, errno set (ETIMEDOUT when the
// deadline passed first).
bool readAll(int fd, std::string& out, const Streams& streams = Streams());
// The same, handing each piece read to sink as it comes (which may throw).
bool readAll(int fd, const std::function<void(const char*, size_t)>& sink, const Streams& streams = Streams());
bool writeAll(int fd, const char* data, size_t n, const Streams& streams = Streams());

// path cut to at most room bytes by keeping its tail behind "...", so that
// a message naming a long path keeps its own text.
std::string shortPath(std::string_view path, size_t room);

}  // namespace kv
