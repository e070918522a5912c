// Where the script of a request lies: a base directory and a path relative
// to it, which together name exactly the file the server resolved.
#pragma once

#include <string>

namespace kv {

struct ScriptLocation {
    std::string root;      // ends with "/"
    std::string relative;  // no leading "/"
};

// When the file name ends with the URI (the usual document-root mapping), the
// root is the file name less the URI, keeping the separator before it, and
// the relative path is the URI less its "/". Otherwise (aliases, or a URI
// that does not map one to one) the file's own directory is the root and its
// base name the relative path, so the root never reaches above the file.
// The relative path never starts with "/" (the engine would read it as an
// absolute path and ignore the root).
// False when the file name has no directory or no base name.
bool locate_script(const std::string& filename, const std::string& uri, ScriptLocation& out);

}  // namespace kv
