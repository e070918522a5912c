// The script file the server checked, by device and inode, so that the
// engine runs that file and no other: a name swapped for a link after the
// server's own checks (Options -FollowSymLinks, the document root) leads
// the engine's open elsewhere, and the engine's path check catches it.
#pragma once

#include <sys/types.h>

namespace kv {

struct ScriptIdentity {
    dev_t device;
    ino_t inode;
    // Whether the server lets the script's name be a link (FollowSymLinks,
    // SymLinksIfOwnerMatch). Where it does not, the name must be the file
    // itself when the engine looks: the server's own look at the name and
    // its look at the file are two moments, and a link put in between
    // gives it the device and inode of the link's target.
    bool links_allowed;
    int seen = 0;  // script paths checked so far: the name as written comes first
};

// A path check (api_set_path_check) for the parse of one request's script:
// a script path, as written (links followed where the server allows them)
// and then as opened (links resolved already, so none may be there now),
// must name the identified file;
// other uses (plug-ins, readfile, writefile) are left alone. data is the
// ScriptIdentity. 0 allows, as the engine expects.
int check_script_identity(void* data, const char* path, int use);

}  // namespace kv
