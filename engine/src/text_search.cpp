#include "text_search.h"

#include <cstring>

#include "context.h"

namespace kv {

namespace {
// Parts up to this long go to the C library's search, whose cost is at most
// this many comparisons per byte searched; longer ones to the prefix table.
constexpr size_t kShortPart = 16;
// Bytes searched between two reports of work to the time limit.
constexpr size_t kWorkStep = size_t(1) << 20;
}  // namespace

TextSearch::TextSearch(std::string_view part) : part_(part) {
  if (part.size() <= kShortPart) return;
  border_.assign(part.size(), 0);
  uint32_t k = 0;
  for (size_t i = 1; i < part.size(); i++) {
    while (k && part[i] != part[k]) k = border_[k - 1];
    if (part[i] == part[k]) k++;
    border_[i] = k;
  }
}

size_t TextSearch::find(Context& c, std::string_view text, size_t from) const {
  const size_t m = part_.size();
  if (from > text.size() || text.size() - from < m) return std::string_view::npos;
  if (m == 0) return from;
  if (m <= kShortPart) {
    // In steps, so that a long search reads the clock as it goes.
    for (size_t at = from; at < text.size();) {
      size_t end = text.size() - at > kWorkStep + m ? at + kWorkStep + m : text.size();
      const void* hit = memmem(text.data() + at, end - at, part_.data(), m);
      if (hit) return size_t(static_cast<const char*>(hit) - text.data());
      c.spend(end - at);
      if (end == text.size()) break;
      at = end - m + 1;
    }
    return std::string_view::npos;
  }
  size_t k = 0, lastReport = from;
  for (size_t i = from; i < text.size(); i++) {
    while (k && text[i] != part_[k]) k = border_[k - 1];
    if (text[i] == part_[k] && ++k == m) {
      c.spend(i - lastReport);
      return i + 1 - m;
    }
    if (i - lastReport >= kWorkStep) {
      c.spend(i - lastReport);
      lastReport = i;
    }
  }
  c.spend(text.size() - lastReport);
  return std::string_view::npos;
}

}  // namespace kv
