// Script files the engine's tests write: one folder under /tmp per test
// program, made on first use.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

namespace kvtest {

inline std::string tempDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/kvlib-test-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

// Writes text to name in that folder; gives the path.
inline std::string writeScript(const std::string& name, const std::string& text) {
  std::string path = tempDir() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

}  // namespace kvtest
