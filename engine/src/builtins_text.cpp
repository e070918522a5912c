// Text: printf-style formatting, slicing, searching, splitting and case.
#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "array.h"
#include "builtins.h"
#include "text_search.h"

namespace kv {

namespace {

// Numbers are formatted with a point whatever locale the host process set
// (GUI toolkits set the user's, which may use a comma).
locale_t cLocale() {
  // Created once, on first use, and kept for the life of the process, so every CNumbers can share
  // it.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}
// uselocale affects only the calling thread, so the host's other threads keep their locale. The
// destructor puts the old one back when the scope ends; formatValues therefore holds one for its
// whole run.
struct CNumbers {
  locale_t saved = uselocale(cLocale());
  ~CNumbers() { uselocale(saved); }
};

// One number through the C library, however wide the field: a wide one is
// written straight into the text, once its room is charged.
template <class T>
void appendFormatted(TextOut& out, const std::string& spec, T value) {
  // Enough for ordinary numbers. snprintf returns the full length without the NUL, even when it
  // had to cut the output, so 127 characters fit here and 128 take the second path.
  char small[128];
  int n = snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    out.append(small, size_t(n));
    return;
  }
  // The size passed is n + 1 because snprintf also writes a NUL, so extend must leave one writable
  // byte after the n it adds.
  snprintf(out.extend(size_t(n)), size_t(n) + 1, spec.c_str(), value);
}

// %s by hand: a text is bytes and may hold NULs, which the C library would stop at.
void appendPadded(TextOut& out, const std::string& spec, std::string_view text) {
  // The spec arrives as '%', flags, width and precision, without the 's'. A '-' can only be a flag
  // there, so searching the whole spec is enough.
  bool left = spec.find('-') != std::string::npos;
  size_t at = 1;
  while (at < spec.size() && std::strchr("-+ #0", spec[at])) at++;
  // npos stands for "no precision": it is never smaller than the text's size, so nothing is cut
  // below.
  size_t width = 0, precision = std::string::npos;
  while (at < spec.size() && std::isdigit(uint8_t(spec[at]))) width = width * 10 + size_t(spec[at++] - '0');
  if (at < spec.size() && spec[at] == '.') {
    // A point without digits means precision 0, so "%.s" prints no text at all.
    precision = 0;
    for (at++; at < spec.size() && std::isdigit(uint8_t(spec[at]));) precision = precision * 10 + size_t(spec[at++] - '0');
  }
  // Cut first, then pad. "%5.2s" with "abc" keeps "ab" and puts 3 spaces before it; "%-5.2s" puts
  // them after. Both numbers count bytes, so a cut may fall inside a multi-byte character.
  if (precision < text.size()) text = text.substr(0, precision);
  size_t pad = width > text.size() ? width - text.size() : 0;
  if (!left) out.append(pad, ' ');
  out += text;
  if (left) out.append(pad, ' ');
}

}  // namespace

// Copies plain text and rebuilds each conversion as a clean spec for the C library, taking
// arguments from argv[first] onwards. Running out of arguments fails the run; surplus ones are
// ignored. A '*' width is not recognised and ends up as an unknown conversion.
Value formatValues(Context& c, const char* fn, std::string_view fmt, int argc, Value* argv, int first) {
  CNumbers cNumbers;
  TextOut out;
  int next = first;
  for (size_t i = 0; i < fmt.size(); i++) {
    char ch = fmt[i];
    if (ch != '%') {
      out += ch;
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      i++;
      continue;
    }
    // %[flags][width][.precision]conversion; width and precision of at most six digits together
    std::string spec = "%";
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0", fmt[j])) spec += fmt[j++];
    // Counts width and precision digits together. The limit of six keeps both numbers small enough
    // for size_t and bounds the padding: "%1000.2000f" has eight digits and is refused.
    int digits = 0;
    while (j < fmt.size() && std::isdigit(uint8_t(fmt[j]))) { spec += fmt[j++]; digits++; }
    if (j < fmt.size() && fmt[j] == '.') {
      spec += fmt[j++];
      while (j < fmt.size() && std::isdigit(uint8_t(fmt[j]))) { spec += fmt[j++]; digits++; }
    }
    while (j < fmt.size() && std::strchr("hlLqjzt", fmt[j])) j++;  // C length modifiers mean nothing here
    // Also catches a format that ends before its conversion letter, such as "%5"; fmt[j] may only
    // be read after this.
    if (j >= fmt.size() || digits > 6) argError(c, fn, "bad format '" + std::string(fmt.substr(i)) + "'");
    char conv = fmt[j];
    // Moves to the conversion letter; the loop's own i++ then steps past it.
    i = j;
    if (next >= argc) argError(c, fn, "too few arguments for the format");
    const Value& v = argv[next++];
    switch (conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': {
        // Reals lose their fraction, so %d prints 2 for 2.9. The range test comes before the cast,
        // which is undefined for values that do not fit.
        int64_t iv;
        if (v.t == Type::Int) iv = v.i;
        else if (v.t == Type::Real && std::isfinite(v.d) && std::fabs(v.d) < 9.2e18) iv = int64_t(v.d);
        else argError(c, fn, std::string("%") + conv + " needs a number, not " + typeName(v.t));
        if (conv == 'c') {
          spec += 'c';
          // Only the low byte is used: 321 prints as 'A', since 321 - 256 is 65. A zero byte is
          // kept too, because appendFormatted goes by the returned length.
          appendFormatted(out, spec, int(uint8_t(iv)));
        } else {
          // The value is passed as long long, so the spec must say "ll" or the C library would
          // misread it. Negative values under x, o and u show their 64-bit pattern: %x of -1 gives
          // sixteen f's.
          spec += "ll";
          spec += conv == 'i' ? 'd' : conv;
          appendFormatted(out, spec, (long long)iv);
        }
        break;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        if (!v.isNumber()) argError(c, fn, std::string("%") + conv + " needs a number, not " + typeName(v.t));
        spec += conv;
        // num() hands over a double even for an integer argument, which is what these conversions
        // require.
        appendFormatted(out, spec, v.num());
        break;
      }
      case 's': {
        // The local keeps the text alive while appendPadded reads its view.
        Value text = textValue(v);
        appendPadded(out, spec, text.s->view());
        break;
      }
      default: argError(c, fn, std::string("unknown conversion %") + conv);
    }
  }
  return std::move(out.v);
}

namespace {

Value b_format(Context& c, int argc, Value* argv) {
  needArgs(c, "format", argc, 1);
  return formatValues(c, "format", strArg(c, "format", argv, 0), argc, argv, 1);
}

// substr(s, start [, count]): bytes; a start past the end gives "".
Value b_substr(Context& c, int argc, Value* argv) {
  needArgs(c, "substr", argc, 2);
  std::string_view s = strArg(c, "substr", argv, 0);
  int64_t start = intArg(c, "substr", argv, 1);
  int64_t len = int64_t(s.size());
  // A negative start counts from the end: substr("hello", -3, 2) turns -3 into 2 and returns "ll".
  // If it is still negative, it is clamped to 0.
  if (start < 0) start += len;
  if (start < 0) start = 0;
  if (start > len) start = len;
  int64_t count = argc > 2 && argv[2].t != Type::Null ? intArg(c, "substr", argv, 2) : len - start;
  if (count < 0) count = 0;
  // Compared with the bytes that remain, not as start + count, which could overflow for a huge
  // count.
  if (count > len - start) count = len - start;
  return strValue(s.substr(size_t(start), size_t(count)));
}

Value b_find(Context& c, int argc, Value* argv) {
  needArgs(c, "find", argc, 2);
  std::string_view s = strArg(c, "find", argv, 0);
  std::string_view part = strArg(c, "find", argv, 1);
  int64_t from = argc > 2 ? intArg(c, "find", argv, 2) : 0;
  if (from < 0) from = 0;
  // A start equal to the length still reaches the search; only one beyond it is answered here.
  if (from > int64_t(s.size())) return Value::integer(-1);
  size_t at = TextSearch(part).find(c, s, size_t(from));
  return Value::integer(at == std::string_view::npos ? -1 : int64_t(at));
}

Value b_split(Context& c, int argc, Value* argv) {
  needArgs(c, "split", argc, 2);
  std::string_view s = strArg(c, "split", argv, 0);
  std::string_view sep = strArg(c, "split", argv, 1);
  Value out = newArr();
  // An empty separator cannot use the loop below, since from would never advance. It yields one
  // string per byte, and an empty array for an empty text.
  if (sep.empty()) {
    for (char ch : s) out.a->push(strValue(std::string_view(&ch, 1)));
    return out;
  }
  // Built once and reused for every piece.
  TextSearch search(sep);
  size_t from = 0;
  for (;;) {
    size_t at = search.find(c, s, from);
    if (at == std::string_view::npos) {
      // The rest after the last separator is always added, even when empty: "a,,b" gives "a", "",
      // "b", "a," gives "a", "", and an empty text gives one empty string.
      out.a->push(strValue(s.substr(from)));
      return out;
    }
    out.a->push(strValue(s.substr(from, at - from)));
    from = at + sep.size();
  }
}

Value b_join(Context& c, int argc, Value* argv) {
  needArgs(c, "join", argc, 1);
  if (argv[0].t != Type::Arr) argError(c, "join", "argument 1 must be an array");
  // Without a second argument the elements are joined with nothing between them.
  std::string_view sep = argc > 1 ? strArg(c, "join", argv, 1) : std::string_view();
  TextOut out;
  Arr* a = argv[0].a;
  for (size_t i = 0; i < a->size(); i++) {
    if (i) out += sep;
    appendText(out, a->vals[i]);
  }
  return std::move(out.v);
}

Value mapChars(Context& c, int argc, Value* argv, const char* fn, int (*f)(int)) {
  needArgs(c, fn, argc, 1);
  Value out = strValue(strArg(c, fn, argv, 0));  // a new string, changed before anyone sees it
  // Bytes from 0x80 up are left alone, so UTF-8 sequences stay intact and only ASCII letters
  // change case. The length never changes, which is why this can work in place.
  for (char* ch = out.s->data; ch != out.s->data + out.s->len; ch++)
    if (uint8_t(*ch) < 0x80) *ch = char(f(uint8_t(*ch)));
  return out;
}
Value b_upper(Context& c, int argc, Value* argv) { return mapChars(c, argc, argv, "upper", ::toupper); }
Value b_lower(Context& c, int argc, Value* argv) { return mapChars(c, argc, argv, "lower", ::tolower); }

Value b_trim(Context& c, int argc, Value* argv) {
  needArgs(c, "trim", argc, 1);
  std::string_view s = strArg(c, "trim", argv, 0);
  // The kept part is [b, e). For a text of spaces only, b reaches e, the second loop does nothing
  // and the result is "". The uint8_t casts matter because isspace is undefined for negative char
  // values.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(uint8_t(s[b]))) b++;
  while (e > b && std::isspace(uint8_t(s[e - 1]))) e--;
  return strValue(s.substr(b, e - b));
}

}  // namespace

const BuiltinEntry kTextBuiltins[] = {
    {"format", b_format}, {"substr", b_substr}, {"find", b_find},   {"split", b_split}, {"join", b_join},
    {"upper", b_upper},   {"lower", b_lower},   {"trim", b_trim},   {nullptr, nullptr},
};

}  // namespace kv
