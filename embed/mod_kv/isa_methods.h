// The script methods of the request object HTTP_ISA.
#pragma once

namespace kv {

// Registers `mime`, `send`, `user`, `env`, `info`, `form`, `ptr` and `str`
// (in that order) as methods of the request object's type tag. Repeating it
// is harmless: the engine keeps one handler per name and tag.
void register_isa_methods();

}  // namespace kv
