#include "script_identity.h"

#include <sys/stat.h>

#include "kvlib.h"

namespace kv {

int check_script_identity(void* data, const char* path, int use) {
    if (use != KV_PATH_SCRIPT) return 0;
    auto* identity = static_cast<ScriptIdentity*>(data);
    if (!identity) return 1;
    struct stat st;
    // The path the engine opened has its links resolved: a link found there
    // now was put in since, and its own inode differs from the file's.
    const bool follow = identity->seen++ == 0 && identity->links_allowed;
    if ((follow ? stat(path, &st) : lstat(path, &st)) != 0 || !S_ISREG(st.st_mode)) return 1;
    return st.st_dev == identity->device && st.st_ino == identity->inode ? 0 : 1;
}

}  // namespace kv
