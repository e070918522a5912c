/*
 * Makes, grows, converts and frees the heap side of script values: strings, user objects and
 * buffers. Strings and buffers are charged through chargeBytes before their memory is taken, and
 * each block records what was charged, so that freeing or growing it gives back the right amount.
 * A value losing its last reference comes to destroyHeap, which frees strings and user objects at
 * once and puts arrays and buffers on a per-thread list. Print forms come from one template that
 * writes to a std::string or to a TextOut, whose growth goes through the charged growStr.
 */
#include "value.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "array.h"
#include "meter.h"

namespace kv {

// What a string's block takes (meter.h).
static size_t strBytes(size_t cap) { return heapBytes(sizeof(Str) + cap); }

// ---- release -------------------------------------------------------------

// Containers are freed from a work list, not recursively, so a chain of a
// million nested arrays cannot overflow the stack when it dies.
namespace {
// While draining is true, an outer destroyHeap on this thread is emptying items, and calls made
// from inside the destructors it runs only add to the list and return.
struct Pending {
  std::vector<std::pair<Type, Heap*>> items;
  bool draining = false;
};
thread_local Pending pending;

// Deleting an array or a buffer destroys the values inside it, which may come back to destroyHeap;
// draining is set by then, so they are queued instead of freed here.
void freeNow(Type t, Heap* h) {
  switch (t) {
    case Type::Arr: delete static_cast<Arr*>(h); break;
    case Type::Buf: {
      Buf* b = static_cast<Buf*>(h);
      // charged is 0 for a buffer made outside a run. A view's data belongs to its lender, so only
      // an owned block is freed.
      releaseBytes(b->charged);
      if (b->owned) std::free(b->data);
      delete b;
      break;
    }
    default: break;
  }
}
}  // namespace

void destroyHeap(Type t, Heap* h) {
  switch (t) {
    case Type::Str: {
      Str* s = static_cast<Str*>(h);
      // The amount is worked out again from cap, so cap must match the block that was charged
      // whenever charged is true.
      if (s->charged) releaseBytes(strBytes(s->cap));
      std::free(h);
      return;
    }
    case Type::User: {
      User* u = static_cast<User*>(h);
      // The fields are copied out first because the block is gone before the destructor runs.
      // Without a destructor ptr belongs to someone else and is left alone.
      UserDestructor d = u->dtor;
      void* p = u->ptr;
      delete u;
      if (d) d(p);
      return;
    }
    case Type::Arr:
    case Type::Buf:
      pending.items.emplace_back(t, h);
      if (pending.draining) return;
      pending.draining = true;
      while (!pending.items.empty()) {
        // The entry is copied and popped before it is freed, since freeNow may append to items and
        // move its storage. For [[1], [2]] the outer array goes first and queues the two inner
        // ones, which the loop then takes.
        auto [ty, hp] = pending.items.back();
        pending.items.pop_back();
        freeNow(ty, hp);
      }
      pending.draining = false;
      return;
    default: return;
  }
}

// ---- strings -------------------------------------------------------------

Str* newStr(std::string_view text, size_t extra) {
  size_t cap = text.size() + extra;
  // Lengths are kept in 32 bits, so anything near that limit is refused before the casts below
  // could cut it.
  if (cap > UINT32_MAX - 64) throw std::bad_alloc();
  bool charged = chargeBytes(strBytes(cap));
  // sizeof(Str) already counts one byte of data, which leaves room for the NUL after cap bytes.
  Str* s = static_cast<Str*>(std::malloc(sizeof(Str) + cap));
  if (!s) {
    if (charged) releaseBytes(strBytes(cap));
    throw std::bad_alloc();
  }
  // malloc runs no constructor, so every field is set by hand. The count of 1 is the reference the
  // caller takes over.
  s->rc = 1;
  s->charged = charged;
  s->len = uint32_t(text.size());
  s->cap = uint32_t(cap);
  s->hash = 0;
  if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
  s->data[text.size()] = 0;
  return s;
}

Value strValue(std::string_view text) { return Value::adopt(Type::Str, newStr(text)); }

// Gives the string v solely owns room for cap bytes. The growth is charged
// before it is taken; a string made outside runs is charged whole the first
// time a run grows it.
static void growStr(Value& v, size_t cap) {
  Str* s = v.s;
  if (cap > UINT32_MAX - 64) throw std::bad_alloc();
  // A charged string pays only the difference: from cap 16 to 100 it is strBytes(100) -
  // strBytes(16). An uncharged one pays strBytes(100).
  size_t more = strBytes(cap) - (s->charged ? strBytes(s->cap) : 0);
  bool charged = chargeBytes(more);
  if (!charged && s->charged) {  // no run to charge: what it held goes back
    releaseBytes(strBytes(s->cap));
    s->charged = false;
  }
  // realloc may move the block, so pointers taken from v before this call are stale. If it fails
  // the old block is untouched and v still holds its text.
  Str* n = static_cast<Str*>(std::realloc(s, sizeof(Str) + cap));
  if (!n) {
    if (charged) releaseBytes(more);
    throw std::bad_alloc();
  }
  if (charged) n->charged = true;
  n->cap = uint32_t(cap);
  v.s = n;
}

void appendStr(Value& v, std::string_view more) {
  Str* s = v.s;
  size_t need = size_t(s->len) + more.size();
  if (need > UINT32_MAX - 64) throw std::bad_alloc();
  // A sole owner can be changed in place because nobody else sees the text. The spare room makes
  // repeated appends cheap: 10 bytes added to 10 need 20 and get 20 + 10 + 16 = 46.
  if (s->rc == 1) {
    if (need > s->cap) {
      size_t cap = need + need / 2 + 16;
      if (cap > UINT32_MAX - 64) cap = need;
      growStr(v, cap);
      s = v.s;
    }
    if (!more.empty()) std::memcpy(s->data + s->len, more.data(), more.size());
    s->len = uint32_t(need);
    s->data[need] = 0;
    s->hash = 0;
    return;
  }
  // Other values share this text and must keep it as it is, so the joined text goes into a new
  // string and only v is pointed at it.
  Str* n = newStr(s->view(), more.size() + 16);
  if (!more.empty()) std::memcpy(n->data + n->len, more.data(), more.size());
  n->len = uint32_t(need);
  n->data[need] = 0;
  v = Value::adopt(Type::Str, n);
}

uint32_t strHash(Str* s) {
  if (s->hash) return s->hash;
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < s->len; i++) h = (h ^ uint8_t(s->data[i])) * 16777619u;
  // 0 in the field means not computed yet, so a text that really hashes to 0 is stored as 1. Code
  // that changes the bytes must reset the field, as appendStr and extend do.
  s->hash = h ? h : 1;
  return s->hash;
}

// ---- user values and buffers ---------------------------------------------

Value userValue(void* ptr, TypeTag tag, UserDestructor dtor) {
  User* u = new User();
  u->ptr = ptr;
  u->tag = tag;
  u->dtor = dtor;
  // Unknown length: bufCount takes no bound from a user value until a length of 0 or more is
  // declared.
  u->bytes = -1;
  return Value::adopt(Type::User, u);
}

size_t bufElemSize(BufKind k) {
  switch (k) {
    case BufKind::Double: return 8;
    case BufKind::Float: return 4;
    case BufKind::Int32: return 4;
    case BufKind::Byte: return 1;
  }
  return 1;
}

bool parseBufKind(std::string_view s, BufKind& out) {
  if (s == "double") out = BufKind::Double;
  else if (s == "float") out = BufKind::Float;
  else if (s == "int") out = BufKind::Int32;
  else if (s == "byte") out = BufKind::Byte;
  else return false;
  return true;
}

// Works in bytes, since views in a chain may differ in kind. A view of 8 doubles spans 64 bytes;
// if its user value now declares 20, the result is 20 / 8 = 2 whole elements.
int64_t bufCount(const Buf* b) {
  if (b->owned) return b->count;
  const int64_t es = int64_t(bufElemSize(b->kind));
  int64_t bytes = b->count * es;
  // A view over a view: every lender in the chain bounds it (walked, not
  // recursed, so a long chain cannot exhaust the stack).
  for (const Buf* v = b; !v->owned;) {
    if (v->keep.t == Type::User) {
      if (v->keep.u->bytes >= 0 && v->keep.u->bytes < bytes) bytes = v->keep.u->bytes;
      break;
    }
    if (v->keep.t != Type::Buf) break;
    v = v->keep.b;
    const int64_t lenderBytes = v->count * int64_t(bufElemSize(v->kind));
    if (lenderBytes < bytes) bytes = lenderBytes;
  }
  return bytes / es;
}

Value newBuf(BufKind kind, int64_t count) {
  size_t es = bufElemSize(kind);
  // At most 2^40 bytes, so 2^37 doubles. Dividing the limit, rather than multiplying count, keeps
  // the test itself from overflowing.
  if (count < 0 || uint64_t(count) > (uint64_t(1) << 40) / es) throw std::bad_alloc();
  // The buffer's own block and its data's, an empty buffer's too.
  size_t bytes = heapBytes(sizeof(Buf)) + heapBytes(size_t(count ? count : 1) * es);
  bool charged = chargeBytes(bytes);
  void* data = std::calloc(size_t(count ? count : 1), es);
  if (!data) {
    if (charged) releaseBytes(bytes);
    throw std::bad_alloc();
  }
  Buf* b = new Buf();
  b->kind = kind;
  b->owned = true;
  b->count = count;
  b->data = data;
  b->charged = charged ? bytes : 0;
  return Value::adopt(Type::Buf, b);
}

Value newView(BufKind kind, int64_t count, void* data, const Value& lender) {
  size_t bytes = heapBytes(sizeof(Buf));
  bool charged = chargeBytes(bytes);
  Buf* b = new Buf();
  b->kind = kind;
  b->owned = false;
  b->count = count;
  b->data = data;
  // The view takes its own reference to the lender, so the lender's value lives at least as long
  // as the view does.
  b->keep = lender;
  b->charged = charged ? bytes : 0;
  return Value::adopt(Type::Buf, b);
}

// The index is not checked here or in bufSet: the caller must first hold it against bufCount.
Value bufGet(const Buf* b, int64_t i) {
  switch (b->kind) {
    case BufKind::Double: return Value::real(static_cast<const double*>(b->data)[i]);
    case BufKind::Float: return Value::real(static_cast<const float*>(b->data)[i]);
    case BufKind::Int32: return Value::integer(static_cast<const int32_t*>(b->data)[i]);
    case BufKind::Byte: return Value::integer(static_cast<const uint8_t*>(b->data)[i]);
  }
  return Value();
}

// Integer elements take the value truncated and wrapped to their width;
// NaN and reals beyond the 64-bit range (whose C++ conversion is undefined)
// become 0 and the nearest 64-bit integer first.
static int64_t truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return int64_t(v);
}

// Into a byte, 300 is stored as 44 and -1 as 255; into an integer element, -2.9 is stored as -2.
void bufSet(Buf* b, int64_t i, double v) {
  switch (b->kind) {
    case BufKind::Double: static_cast<double*>(b->data)[i] = v; break;
    case BufKind::Float: static_cast<float*>(b->data)[i] = float(v); break;
    case BufKind::Int32: static_cast<int32_t*>(b->data)[i] = int32_t(truncated(v)); break;
    case BufKind::Byte: static_cast<uint8_t*>(b->data)[i] = uint8_t(truncated(v)); break;
  }
}

// ---- conversions ---------------------------------------------------------

// The shortest digits that read back as the same double, in every locale
// (a GUI toolkit may set a comma-decimal one), always in one notation:
// positional from 1e-4 up to below 1e16 ("100000.0", "0.0001"), exponent
// form outside it ("1e+16", "1.5e-05"). Data files written by scripts read
// alike whichever digits a value happens to have.
std::string realText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, size_t(res.ptr - buf));  // "-1.2345e+05"
  size_t e = sci.find('e');
  int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
  bool negative = sci[0] == '-';
  std::string digits;
  // The digits are gathered without sign or point and placed again by exp10. 1234.5 gives digits
  // "12345" and exponent 3, so four stand before the point. 100000 gives "1" and 5, filled up with
  // five zeros and ".0". 0.00015 gives "15" and -4, so three zeros follow "0.".
  for (char ch : sci.substr(negative, e - negative))
    if (ch != '.') digits += ch;
  std::string out = negative ? "-" : "";
  if (exp10 < -4 || exp10 >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char ex[16];
    std::snprintf(ex, sizeof ex, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    return out + ex;
  }
  if (exp10 < 0) return out + "0." + std::string(size_t(-exp10 - 1), '0') + digits;
  size_t whole = size_t(exp10) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

// Indexed by the value of Type, so the order must follow that enum. An unassigned global shows as
// null too.
static const char* const kTypeNames[] = {"null", "null", "integer", "real", "string", "array", "user", "buffer"};
const char* typeName(Type t) { return kTypeNames[int(t)]; }

namespace {
// An array inside an array prints as [...], so this recurses one level at most, even for an array
// that contains itself. Strings get quotes only as elements.
template <class Out>
void appendTextTo(Out& out, const Value& v) {
  char buf[48];
  switch (v.t) {
    case Type::Undef:
    case Type::Null: out += "null"; return;
    case Type::Int: out.append(buf, size_t(snprintf(buf, sizeof buf, "%lld", (long long)v.i))); return;
    case Type::Real: out += std::string_view(realText(v.d)); return;
    case Type::Str: out.append(v.s->data, v.s->len); return;
    case Type::Arr: {
      out += '[';
      for (size_t p = 0; p < v.a->size(); p++) {
        if (p) out += ", ";
        if (v.a->hasStoredKey(p)) { out += std::string_view(v.a->keyText(p)); out += ": "; }
        if (v.a->vals[p].t == Type::Str) { out += '"'; appendTextTo(out, v.a->vals[p]); out += '"'; }
        else if (v.a->vals[p].t == Type::Arr) out += "[...]";
        else appendTextTo(out, v.a->vals[p]);
      }
      out += ']';
      return;
    }
    case Type::User: {
      char tag[5] = {0};
      int n = 0;
      // The tag is read as up to four characters, highest byte first. Zero bytes are skipped, so
      // shorter tags print without gaps, and a tag of 0 prints as untyped.
      for (int sh = 24; sh >= 0; sh -= 8) {
        char c = char((v.u->tag >> sh) & 0xff);
        if (c) tag[n++] = c;
      }
      out += "<user ";
      out += std::string_view(n ? tag : "untyped");
      out += '>';
      return;
    }
    case Type::Buf: {
      static const char* const kinds[] = {"double", "float", "int", "byte"};
      // What it may be used for now: a view whose lender withdrew spans 0.
      out.append(buf, size_t(snprintf(buf, sizeof buf, "<buffer %s[%lld]>", kinds[int(v.b->kind)],
                                        (long long)bufCount(v.b))));
      return;
    }
  }
}
}  // namespace

void appendText(std::string& out, const Value& v) { appendTextTo(out, v); }
void appendText(TextOut& out, const Value& v) { appendTextTo(out, v); }

Value textValue(const Value& v) {
  if (v.t == Type::Str) return v;
  TextOut out;
  appendText(out, v);
  return std::move(out.v);
}

TextOut::TextOut() : v(strValue({})) {}

void TextOut::append(size_t n, char ch) {
  if (n) std::memset(extend(n), ch, n);
}

// The length already covers the n new bytes on return, so the caller must fill them all. The
// string is read from v again after reserve, which may have moved it, and the pointer returned
// holds only until the next growth.
char* TextOut::extend(size_t n) {
  reserve(size_t(v.s->len) + n);
  Str* s = v.s;
  char* at = s->data + s->len;
  s->len += uint32_t(n);
  s->data[s->len] = 0;
  s->hash = 0;
  return at;
}

void TextOut::reserve(size_t bytes) {
  if (bytes > v.s->cap) growStr(v, bytes);
}

std::string toText(const Value& v) {
  if (v.t == Type::Str) return std::string(v.s->view());
  std::string s;
  appendText(s, v);
  return s;
}

bool valuesEqual(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    if (a.t == Type::Int && b.t == Type::Int) return a.i == b.i;
    if (a.t == Type::Real && b.t == Type::Real) return a.d == b.d;
    // An integer equals a real only when the real is exactly that integer.
    int64_t i = a.t == Type::Int ? a.i : b.i;
    double d = a.t == Type::Int ? b.d : a.d;
    // The range test comes first because casting a real outside it is undefined; 2^63 itself is
    // already outside. Comparing as integers keeps 9007199254740993 apart from 9007199254740992.0,
    // which would look equal if the integer were turned into a double.
    return d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 && d == std::trunc(d) && int64_t(d) == i;
  }
  bool an = a.t == Type::Null || a.t == Type::Undef, bn = b.t == Type::Null || b.t == Type::Undef;
  if (an || bn) return an && bn;
  if (a.t != b.t) return false;
  switch (a.t) {
    case Type::Str: return a.s == b.s || a.s->view() == b.s->view();
    case Type::User: return a.u->ptr == b.u->ptr && a.u->tag == b.u->tag;
    // Arrays and buffers are equal only when they are the same object; their contents are not
    // compared.
    default: return a.h == b.h;
  }
}

bool parseNumber(std::string_view text, Value& out) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(uint8_t(text[b]))) b++;
  while (e > b && std::isspace(uint8_t(text[e - 1]))) e--;
  if (b == e) return false;
  std::string_view s = text.substr(b, e - b);
  bool neg = false;
  std::string_view body = s;
  if (body[0] == '+' || body[0] == '-') {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  // Hexadecimal is read as a magnitude and the sign put on afterwards: "-0x10" gives -16. A
  // magnitude above INT64_MAX is refused, not turned into a real.
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    uint64_t v = 0;
    auto r = std::from_chars(body.data() + 2, body.data() + body.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != body.data() + body.size() || v > uint64_t(INT64_MAX)) return false;
    out = Value::integer(neg ? -int64_t(v) : int64_t(v));
    return true;
  }
  // A second sign, as in "+-5", is refused here. from_chars takes no leading plus, so it is
  // stepped over for both attempts.
  if (!body.empty() && body[0] != '+' && body[0] != '-') {
    int64_t iv;
    auto r = std::from_chars(s.data() + (s[0] == '+'), s.data() + s.size(), iv, 10);
    // The integer must use up the whole text. "12.5" stops at the point and "9223372036854775808"
    // is out of range, so both go on to be read as reals.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
      out = Value::integer(iv);
      return true;
    }
    double dv;
    if (readReal(s.substr(s[0] == '+'), dv)) {
      out = Value::real(dv);
      return true;
    }
  }
  return false;
}

bool readReal(std::string_view s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ptr != s.data() + s.size()) return false;
  // from_chars leaves out unset when the value does not fit a double, so it has to be filled in
  // here: "1e999" gives infinity, "-1e-400" a negative zero.
  if (r.ec == std::errc::result_out_of_range) {
    size_t e = s.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    double mag = tiny ? 0.0 : HUGE_VAL;
    out = !s.empty() && s[0] == '-' ? -mag : mag;
    return true;
  }
  return r.ec == std::errc();
}

}  // namespace kv
