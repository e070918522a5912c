#include "script_location.h"

namespace kv {

bool locate_script(const std::string& filename, const std::string& uri, ScriptLocation& out) {
    // A URI that starts with "//" would leave a relative path with a leading
    // "/", which the engine reads as absolute: a file outside the root.
    if (uri.size() > 1 && uri[0] == '/' && uri[1] != '/' && filename.size() >= uri.size() &&
        filename.compare(filename.size() - uri.size(), uri.size(), uri) == 0) {
        out.root = filename.substr(0, filename.size() - uri.size() + 1);
        out.relative = uri.substr(1);
        return true;
    }
    const std::string::size_type slash = filename.rfind('/');
    if (slash == std::string::npos || slash + 1 == filename.size()) return false;
    out.root = filename.substr(0, slash + 1);
    out.relative = filename.substr(slash + 1);
    return true;
}

}  // namespace kv
