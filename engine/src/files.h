// Files that scripts name: paths holding a NUL byte are refused, and a
// host's path check sees both the name and the file actually opened.
#pragma once

#include <cstdio>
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

enum class OpenFailure { None, Refused, System };

// What a file is opened for: reading an existing regular file, writing a
// regular file from its start or at its end (made when missing), or an
// existing folder (a read-only descriptor of it).
enum class FileAccess { Read, Write, Append, Folder };

// Opens path for access under the check, which sees it as use. Only a
// regular file (a folder for Folder) is opened: a FIFO, a device or a
// socket is not a regular file and opens nothing. Returns the descriptor
// (close-on-exec, blocking), or -1 with the reason in why as openVetted.
int openVettedFd(const PathVetting& vetting, std::string_view path, int use, FileAccess access, std::string& why,
                 OpenFailure& failure);

// "access to 'path' refused".
std::string refusedMessage(std::string_view path);

// Opens path for use (KV_PATH_READ, KV_PATH_SCRIPT: reading; KV_PATH_WRITE:
// writing, appending when append is set). On failure returns null with
// the reason in why: "access to 'path' refused" (Refused) or the system's
// text (System), "not a regular file" for a FIFO, a device or a socket.
std::FILE* openVetted(const PathVetting& vetting, std::string_view path, int use, bool append, std::string& why,
                      OpenFailure& failure);

// The path of the file behind an open descriptor, as the system resolved
// it; false when the system cannot tell.
bool openedPath(int fd, std::string& out);

// True when the check allows path for use (always, without a check).
bool pathAllowed(const PathVetting& vetting, const std::string& path, int use);

// Reads the rest of f into out; false on a read error (errno set).
bool readAll(std::FILE* f, std::string& out);

// path cut to at most room bytes by keeping its tail behind "...", so that
// a message naming a long path keeps its own text.
std::string shortPath(std::string_view path, size_t room);

}  // namespace kv
