/*
 * kvscriptfile.h -- how plug-ins, and the model cores behind them, open the
 * files a script names: through api_open_file (kvlib.h), so that a host's
 * path check holds for them as for readfile and writefile.
 *
 * A core that knows nothing of the engine opens through a kvfile::File; its
 * plug-in decides where the opener comes from:
 *  - kvfile::Scope in a handler makes api_open_file with the handler's ctx
 *    the opener of every File opened on that thread until the handler
 *    returns; a refused File fails the method there and then with the
 *    host's message (api_runtime_error: the core's C++ frames unwind, so
 *    nothing after the refused open runs);
 *  - a core that opens files on threads of its own keeps a kvfile::Opener
 *    (kvfile::scriptOpener(ctx)) and hands it to each File.
 * With neither (a unit test or a benchmark driving a core directly) a File
 * opens as open(2) would, regular files only and never blocking on a FIFO.
 *
 * Libraries that take a name rather than a descriptor (C++ streams, netCDF,
 * FreeType) are given File::name(), /proc/self/fd/N, which reaches exactly
 * the file that was vetted and opened, whatever the script's path now names.
 *
 * A file written through stdio or a C++ stream is a kvfile::Output or a
 * kvfile::OutputStream, opened the same ways through api_open_output: a
 * path that is the process's own standard output gives stdout itself, so
 * that what the plug-in writes and what the script prints keep their order
 * (never reopen such a file by File::name()).
 */
#ifndef KVSCRIPTFILE_H
#define KVSCRIPTFILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_sync_filebuf.h>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "kvlib.h"

namespace kvfile {

// Opens path in mode (KV_OPEN_*): a descriptor, or -1 (the system's reason
// in message) or KV_OPEN_REFUSED ("access to 'path' refused" in message).
using Opener = std::function<int(const std::string& path, int mode, std::string& message)>;

// The opener of the module running on ctx: the host's check, if any.
inline Opener scriptOpener(EngineContext ctx) {
  return [ctx](const std::string& path, int mode, std::string& message) {
    char text[KV_MESSAGE_SIZE] = "";
    int fd = api_open_file(ctx, path.c_str(), mode, text);
    if (fd < 0) message = text;
    return fd;
  };
}

// Opens path in mode (KV_OPEN_WRITE or KV_OPEN_APPEND) as a stdio stream:
// 0 with the stream, or -1 / KV_OPEN_REFUSED as an Opener. A path that is
// the process's own standard output gives stdout itself.
using OutputOpener = std::function<int(const std::string& path, int mode, std::FILE** stream, std::string& message)>;

// The output opener of the module running on ctx (api_open_output).
inline OutputOpener scriptOutputOpener(EngineContext ctx) {
  return [ctx](const std::string& path, int mode, std::FILE** stream, std::string& message) {
    char text[KV_MESSAGE_SIZE] = "";
    int result = api_open_output(ctx, path.c_str(), mode, stream, text);
    if (result < 0) message = text;
    return result;
  };
}

// No host to ask: open(2), of regular files (folders in the folder modes)
// only, without waiting on a FIFO.
inline int openUnconfined(const std::string& path, int mode, std::string& message) {
  const bool folder = mode == KV_OPEN_FOLDER || mode == KV_OPEN_OUTPUT_FOLDER;
  const int access = folder ? O_RDONLY | O_DIRECTORY
                     : mode == KV_OPEN_WRITE ? O_WRONLY | O_CREAT | O_TRUNC
                     : mode == KV_OPEN_APPEND ? O_WRONLY | O_CREAT | O_APPEND
                                              : O_RDONLY;
  // O_TRUNC waits until the kind is known.
  int fd = ::open(path.c_str(), (access & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  bool wanted = fd >= 0 && ::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
  if (!wanted) {
    int saved = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : folder ? ENOTDIR : 0;
    if (fd >= 0) ::close(fd);
    message = saved == 0 || saved == ENXIO ? "not a regular file" : std::strerror(saved);
    errno = saved ? saved : EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if ((access & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
    message = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

inline int openOutputUnconfined(const std::string& path, int mode, std::FILE** stream, std::string& message) {
  *stream = nullptr;
  int fd = openUnconfined(path, mode, message);
  if (fd < 0) return -1;
  *stream = ::fdopen(fd, mode == KV_OPEN_APPEND ? "a" : "w");
  if (*stream) return 0;
  message = std::strerror(errno);
  ::close(fd);
  return -1;
}

// The files a handler's core opens on this thread go through its ctx's
// opener while a Scope lives; a refusal fails the method at once.
class Scope {
 public:
  explicit Scope(EngineContext ctx)
      : ctx_(ctx),
        opener_(scriptOpener(ctx)),
        outputOpener_(scriptOutputOpener(ctx)),
        fail_(&api_runtime_error),
        outer_(current()) {
    current() = this;
  }
  ~Scope() { current() = outer_; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // (Through the stored opener and failure, so that a core calling this
  // needs no engine.)
  int open(const std::string& path, int mode, std::string& message) {
    return refuseOn(opener_(path, mode, message), message);
  }
  int openOutput(const std::string& path, int mode, std::FILE** stream, std::string& message) {
    return refuseOn(outputOpener_(path, mode, stream, message), message);
  }
  bool refused() const { return !refusal_.empty(); }
  const std::string& refusal() const { return refusal_; }
  // Fails the method with the host's refusal, if a file was refused (and
  // the failure was caught on its way out).
  void raiseIfRefused() const {
    if (!refusal_.empty()) api_runtime_error(ctx_, refusal_.c_str());
  }

  static Scope*& current() {
    thread_local Scope* scope = nullptr;
    return scope;
  }

 private:
  int refuseOn(int result, const std::string& message) {
    if (result == KV_OPEN_REFUSED) {
      if (refusal_.empty()) refusal_ = message;
      fail_(ctx_, refusal_.c_str());
    }
    return result;
  }

  EngineContext ctx_;
  Opener opener_;
  OutputOpener outputOpener_;
  void (*fail_)(EngineContext, const char*);
  Scope* outer_;
  std::string refusal_;
};

// The reason a file did not open, as ": reason" to follow a message that
// names the file, or nothing when the file is simply not there (the
// message's own words, "Failed to open", say as much). A pipe or device
// refused ("not a regular file") or a folder must not read as a missing file.
inline std::string reasonSuffix(const std::string& why) {
  if (why.empty() || why == std::strerror(ENOENT)) return "";
  return ": " + why;
}

// A file or folder a script named, open until the File ends.
class File {
 public:
  File() = default;
  // Through opener; without one, through the handler's Scope on this
  // thread; without either, unconfined.
  File(const std::string& path, int mode, const Opener& opener = Opener()) {
    if (opener)
      fd_ = opener(path, mode, message_);
    else if (Scope* scope = Scope::current())
      fd_ = scope->open(path, mode, message_);
    else
      fd_ = openUnconfined(path, mode, message_);
    refused_ = fd_ == KV_OPEN_REFUSED;
    if (fd_ < 0) fd_ = -1;
  }
  ~File() { close(); }
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
      refused_ = other.refused_;
      message_ = std::move(other.message_);
    }
    return *this;
  }

  bool ok() const { return fd_ >= 0; }
  explicit operator bool() const { return ok(); }
  // The host's check refused the path (message() says so).
  bool refused() const { return refused_; }
  // Why it did not open: "access to 'path' refused", or the system's reason.
  const std::string& message() const { return message_; }
  // ": " and why it did not open, to follow a plug-in's own failure text;
  // "" when the file is simply missing.
  std::string whySuffix() const { return refused_ ? ": " + message_ : reasonSuffix(message_); }
  int fd() const { return fd_; }
  // A name reaching exactly the opened file while the File is open.
  std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
  // A stdio stream that owns the descriptor from now on (null on failure).
  std::FILE* release(const char* stdioMode) {
    if (fd_ < 0) return nullptr;
    std::FILE* f = ::fdopen(fd_, stdioMode);
    if (f) fd_ = -1;
    return f;
  }
  // The descriptor, from now on the caller's to close (-1 when not open).
  int take() { return std::exchange(fd_, -1); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool refused_ = false;
  std::string message_;
};

// Flushes stream and closes it, but stdout, which is only flushed: false
// (errno set) when a write to it failed, now or before (for stdout, now:
// its earlier failures may be the script's print's, told at the end).
inline bool closeOutput(std::FILE* stream) {
  if (!stream) return true;
  bool failed = stream != stdout && std::ferror(stream) != 0;
  int saved = failed ? EIO : 0;
  if (std::fflush(stream) != 0) {
    failed = true;
    saved = errno;
  }
  if (stream != stdout && std::fclose(stream) != 0 && !failed) {
    failed = true;
    saved = errno;
  }
  errno = saved;
  return !failed;
}

// A file a script named, written through stdio until the Output ends (or
// release hands the stream over): stdout itself when the path is the
// process's own standard output, so that what the plug-in writes and what
// the script prints keep their order. Opened as File opens.
class Output {
 public:
  Output(const std::string& path, int mode, const OutputOpener& opener = OutputOpener()) {
    int result = opener                ? opener(path, mode, &stream_, message_)
                 : Scope::current()    ? Scope::current()->openOutput(path, mode, &stream_, message_)
                                       : openOutputUnconfined(path, mode, &stream_, message_);
    refused_ = result == KV_OPEN_REFUSED;
    if (result < 0) stream_ = nullptr;
  }
  ~Output() { closeOutput(stream_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool ok() const { return stream_ != nullptr; }
  explicit operator bool() const { return ok(); }
  bool refused() const { return refused_; }
  const std::string& message() const { return message_; }
  // As File::whySuffix.
  std::string whySuffix() const { return refused_ ? ": " + message_ : reasonSuffix(message_); }
  std::FILE* stream() const { return stream_; }
  // The stream, from now on the caller's to end with closeOutput.
  std::FILE* release() { return std::exchange(stream_, nullptr); }

 private:
  std::FILE* stream_ = nullptr;
  bool refused_ = false;
  std::string message_;
};

// A C++ output stream over a file opened as Output opens it: a path that
// is the process's own standard output is written through stdout itself.
// Every write goes straight into the stdio stream, whose buffer keeps it.
class OutputStream : public std::ostream {
 public:
  OutputStream() : std::ostream(nullptr) {}
  OutputStream(OutputStream&& other) noexcept
      : std::ostream(std::move(other)),
        file_(std::exchange(other.file_, nullptr)),
        buffer_(std::move(other.buffer_)),
        refused_(other.refused_),
        message_(std::move(other.message_)) {
    std::ios::iostate state = rdstate();
    rdbuf(buffer_.get());
    if (buffer_) clear(state);
    other.rdbuf(nullptr);
  }
  ~OutputStream() { close(); }
  // The stream fails when the file did not open; refused() and message() say why.
  void open(const std::string& path, int mode, const OutputOpener& opener = OutputOpener()) {
    close();
    Output opened(path, mode, opener);
    refused_ = opened.refused();
    message_ = opened.message();
    file_ = opened.release();
    if (!file_) {
      setstate(std::ios::failbit);
      return;
    }
    buffer_ = std::make_unique<__gnu_cxx::stdio_sync_filebuf<char>>(file_);
    rdbuf(buffer_.get());
  }
  bool is_open() const { return file_ != nullptr; }
  bool refused() const { return refused_; }
  const std::string& message() const { return message_; }
  // Flushes and closes (stdout is only flushed); the stream fails when a
  // write did not arrive.
  void close() {
    if (!file_) return;
    bool written = closeOutput(std::exchange(file_, nullptr));
    rdbuf(nullptr);
    buffer_.reset();
    clear();
    if (!written) setstate(std::ios::failbit);
  }

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<__gnu_cxx::stdio_sync_filebuf<char>> buffer_;
  bool refused_ = false;
  std::string message_;
};

}  // namespace kvfile

#endif /* KVSCRIPTFILE_H */
