// Turns a script's text into a module ready to run.
#pragma once

#include <memory>
#include <string>

#include "context.h"

namespace kv {

// Parses source as the script at path (used in messages; its directory is
// where plug-ins are looked for first). On failure returns null with
// "path:line:column: message" in error. Imports and the module's file
// access go through vetting.
std::unique_ptr<Module> parseModule(const std::string& path, std::string_view source, std::string& error,
                                    const PathVetting& vetting = PathVetting());

}  // namespace kv
