// Searching a text for a part in time linear in their lengths, however the
// two are made (the standard library's search compares the part afresh at
// every position: a 50 KB part in 5 MB took seconds).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

struct Context;

class TextSearch {
 public:
  explicit TextSearch(std::string_view part);
  // The first position at or after from where the part starts, or npos.
  // Long searches count as work towards the run's time limit.
  size_t find(Context& c, std::string_view text, size_t from) const;

 private:
  std::string_view part_;
  std::vector<uint32_t> border_;  // Knuth-Morris-Pratt: longest proper border of each prefix
};

}  // namespace kv
