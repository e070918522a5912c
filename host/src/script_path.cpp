/*
 * Works out which script to run from a command line, and cuts a path into its folder, name and
 * extension. A given argument only has its extension swapped; without one, argument 0 is first
 * looked up along the search path and then swapped or given ".kvs". The functions share no state,
 * and the lookup touches the file system only to ask whether a candidate may be executed.
 */
#include "script_path.h"

#include <cctype>
#include <unistd.h>

std::string replaceExeExtension(const std::string& path, bool& changed)
{
    changed = false;
    const size_t n = path.size();
    // The length test comes first because n - 4 is unsigned and would wrap for a shorter path.
    if (n < 4 || path[n - 4] != '.')
        return path;
    const char* exe = "exe";
    for (size_t i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(path[n - 3 + i])) != exe[i])
            return path;
    changed = true;
    // The dot stays: "a.EXE" has n = 5, so "a." is kept and the result is "a.kvs".
    return path.substr(0, n - 3) + "kvs";
}

std::string programPathFromArgv0(const std::string& argv0, const char* searchPath)
{
    if (argv0.empty() || argv0.find('/') != std::string::npos || !searchPath)
        return argv0;
    const std::string dirs = searchPath;
    size_t start = 0;
    // The bound is inclusive so that a trailing ":" still yields its empty entry: in "/bin:" the
    // second round starts at 5, the size of the string.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";  // an empty PATH entry means the current directory
        const std::string candidate = dir + "/" + argv0;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return argv0;
}

std::string chooseScriptPath(int argc, const char* const* argv, const char* searchPath)
{
    bool changed = false;
    if (argc >= 2)
        return replaceExeExtension(argv[1] ? argv[1] : "", changed);
    const std::string self = programPathFromArgv0(argc >= 1 && argv[0] ? argv[0] : "", searchPath);
    const std::string script = replaceExeExtension(self, changed);
    return changed ? script : self + ".kvs";
}

SplitPathParts splitScriptPath(const std::string& path)
{
    SplitPathParts parts;
    const size_t lastSlash = path.rfind('/');
    std::string file = path;
    if (lastSlash != std::string::npos) {
        parts.folder = path.substr(0, lastSlash);
        file = path.substr(lastSlash + 1);
        // "/a//b.txt" lies in "/a"; "/b.txt" in the root "/".
        while (parts.folder.size() > 1 && parts.folder.back() == '/')
            parts.folder.pop_back();
        if (parts.folder.empty())
            parts.folder = "/";
    }
    // The extension follows the last dot; a name that only begins with a dot
    // (".profile") has none.
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot + 1);
    } else {
        parts.name = file;
    }
    return parts;
}
