// The table from file extensions to response content types, used by the
// request object's `mime` and for its initial content type.
#pragma once

#include <cstddef>

namespace kv {

struct ExtensionRow {
    const char* extension;     // without the dot
    const char* content_type;
};

// The rows in search order; the first row "*" answers every extension that
// no row names.
extern const ExtensionRow kExtensionTable[];
extern const std::size_t kExtensionTableSize;

// Exact, case-sensitive search from the first row; "application/octet-stream"
// (the "*" row) when no row matches or the extension is null.
const char* content_type_for_extension(const char* extension);

}  // namespace kv
