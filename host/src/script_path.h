// Which script file kvw runs. The program was born on a platform where its
// own name ends in ".exe": the script beside a renamed copy of the program
// carries the same name with "kvs" in place of "exe". On Linux the program's
// own path usually has no extension at all, so ".kvs" is appended instead.
#pragma once

#include <string>

// A path of at least four characters ending in "." and E, X, E in any letter
// case has those three letters replaced by "kvs"; `changed` tells whether
// that happened. Any other path comes back as given.
std::string replaceExeExtension(const std::string& path, bool& changed);

// The path the shell ran for argument 0: as given when it holds a "/",
// otherwise the first executable file of that name along PATH (a program
// found by name was found there); as given when nothing is found.
std::string programPathFromArgv0(const std::string& argv0, const char* searchPath);

// The script path for a command line: the first argument when there is one
// (its ".exe" becomes ".kvs", anything else is used unchanged); otherwise the
// program's own path with its ".exe" replaced or ".kvs" appended, so the
// program never parses itself.
std::string chooseScriptPath(int argc, const char* const* argv, const char* searchPath);

// `wxsplit`: a path cut into its folder (no trailing "/", except the root
// itself), its name without extension and its extension without the dot.
// Only "/" separates; "\" and a doubled "//" at the start are ordinary.
struct SplitPathParts {
    std::string folder, name, extension;
};
SplitPathParts splitScriptPath(const std::string& path);
