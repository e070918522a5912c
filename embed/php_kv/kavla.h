// Kavla: one script object of the PHP extension. It loads a script file,
// keeps the named values PHP gives it, binds them as the global array
// PHP_CGI, runs the script under the process-wide run lock and keeps the
// last message. Free of PHP headers so that it can be tested on its own.
#ifndef PHP_KV_KAVLA_H
#define PHP_KV_KAVLA_H

#include "output_sink.h"

#include <kvlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class Kavla {
public:
    static constexpr std::size_t kMessageSize = 1024;
    static constexpr const char* kNotLoaded = "KV module not loaded yet!";
    static constexpr const char* kLockBusy = "Failed to enter critical section!";
    static constexpr const char* kRunning = "KV module is running!";

    Kavla();
    ~Kavla();
    Kavla(const Kavla&) = delete;
    Kavla& operator=(const Kavla&) = delete;

    // Parses file (a null file reads as an empty path) into a new module,
    // replacing any loaded one and the values set for it. False with the
    // engine's message when parsing fails, and false with kRunning (the
    // module kept) while this object's own run is in progress: PHP code
    // running inside it (an output callback) must not free the running
    // module.
    bool load(const char* file);
    // A load that the caller refused before parsing (for example a path
    // outside PHP's open_basedir): drops the loaded module like a failed
    // load and keeps reason as the message (kRunning and nothing dropped
    // during this object's own run).
    bool refuseLoad(const char* reason);

    // Sets PHP_CGI[name] = value for the runs to come (a name set again
    // keeps its place); false with kNotLoaded before a load.
    bool set(const char* name, std::int64_t value);
    bool set(const char* name, double value);
    bool set(const char* name, const char* value);

    // Binds a new PHP_CGI holding the values set since the load and runs
    // the script under the run lock. False with kNotLoaded before a load,
    // kLockBusy when another run kept the lock through the one wait,
    // kRunning when called from inside this object's own run, or the
    // engine's message when the run failed.
    bool exec();

    // Writes the message to out with backslashes turned into "/" (and a
    // ":" before such a "/" too, so "C:\a\b" reads "C//a/b"); false when
    // there is no message.
    bool error(const OutputSink& out);

    using Value = std::variant<std::int64_t, double, std::string>;

    ScriptModule module = nullptr;
    EngineContext context = nullptr;
    // The values of PHP_CGI in the order first set. They are kept here, not
    // in an engine array, because a handle the host makes outside a run
    // dies when the next run on its thread ends.
    std::vector<std::pair<std::string, Value>> parameters;
    char message[kMessageSize] = {};

private:
    bool running = false;  // inside api_exec_module of this object's module

    bool refusedWhileRunning();
    bool loaded() const;
    bool store(const char* name, Value value);
    void bindParameters();
    void unload();
    void setMessage(const char* text);
};

#endif
