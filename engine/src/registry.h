// The process-wide table of plug-in functions, keyed by name and type tag.
#pragma once

#include <string>
#include <string_view>

#include "files.h"

#include "../kvlib.h"

namespace kv {

void addPrimitive(const char* name, TypeTag tag, PrimitiveHandler handler);
PrimitiveHandler findPrimitive(std::string_view name, TypeTag tag);

// Loads the plug-in `name` from the script's directory or beside the engine.
// Returns false with a reason when no file loads. A plug-in in the
// script's directory must pass the host's path check first.
bool loadPlugin(const std::string& name, const std::string& scriptDir, const PathVetting& vetting, std::string& why);

}  // namespace kv
