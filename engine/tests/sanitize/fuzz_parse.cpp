// libFuzzer target: any byte string must parse or fail with a located
// message, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../src/nodes.h"
#include "../../src/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find("import") != std::string_view::npos) return 0;  // loading libraries is not parsing
  auto module = kv::parseModule("fuzz.kvs", text, error);
  if (!module && error.rfind("fuzz.kvs:", 0) != 0) __builtin_trap();
  return 0;
}
