// Script values: a 16-byte tagged union. Integers and reals live inline;
// strings, arrays, user values and buffers are reference-counted heap
// objects, released the moment their last reference goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "../kvlib.h"

namespace kv {

// Undef only ever sits in a global slot that was never assigned.
enum class Type : uint8_t { Undef, Null, Int, Real, Str, Arr, User, Buf };

struct Heap {
  uint32_t rc = 1;
};

struct Str;
struct Arr;
struct User;
struct Buf;

struct Value;
void destroyHeap(Type t, Heap* h);

struct Value {
  Type t;
  union {
    int64_t i;
    double d;
    Heap* h;
    Str* s;
    Arr* a;
    User* u;
    Buf* b;
  };

  Value() : t(Type::Null), i(0) {}
  static Value integer(int64_t v) { Value r; r.t = Type::Int; r.i = v; return r; }
  static Value real(double v) { Value r; r.t = Type::Real; r.d = v; return r; }
  static Value undef() { Value r; r.t = Type::Undef; return r; }
  // Takes over one reference of h.
  static Value adopt(Type t, Heap* h) { Value r; r.t = t; r.h = h; return r; }

  bool isHeap() const { return t >= Type::Str; }
  bool isNumber() const { return t == Type::Int || t == Type::Real; }
  double num() const { return t == Type::Int ? double(i) : d; }

  Value(const Value& o) : t(o.t), i(o.i) { if (isHeap()) h->rc++; }
  Value(Value&& o) noexcept : t(o.t), i(o.i) { o.t = Type::Null; }
  Value& operator=(const Value& o) {
    if (o.isHeap()) o.h->rc++;
    release();
    t = o.t; i = o.i;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      release();
      t = o.t; i = o.i;
      o.t = Type::Null;
    }
    return *this;
  }
  ~Value() { release(); }

  void release() {
    if (isHeap() && --h->rc == 0) destroyHeap(t, h);
    t = Type::Null;
  }
};

static_assert(sizeof(Value) == 16, "values stay two words");

// ---- strings: immutable once shared; a sole owner may append in place.
struct Str : Heap {
  uint32_t len;
  uint32_t cap;
  uint32_t hash;  // 0 until computed
  bool charged;   // its block was charged to a run (meter.h)
  char data[1];   // len bytes + NUL
  std::string_view view() const { return {data, len}; }
};

Str* newStr(std::string_view text, size_t extra = 0);
Value strValue(std::string_view text);
// Appends to the string held by v: in place when v is its only owner.
void appendStr(Value& v, std::string_view more);
uint32_t strHash(Str* s);

// ---- user values: a native object with a type tag.
struct User : Heap {
  void* ptr;
  TypeTag tag;
  UserDestructor dtor;  // non-null: the value owns ptr
  int64_t bytes;        // declared length of lent memory, -1 = unknown
};
Value userValue(void* ptr, TypeTag tag, UserDestructor dtor);

// ---- data buffers: fixed-address numbers, owned or viewing lent memory.
enum class BufKind : uint8_t { Double, Float, Int32, Byte };
struct Buf : Heap {
  BufKind kind;
  bool owned;
  int64_t count;
  void* data;
  Value keep;  // the lender, kept alive while the view lives
  size_t charged = 0;  // bytes charged to a run for it and its data (meter.h)
};
size_t bufElemSize(BufKind k);
// The elements a buffer may be used for now: count, and for a view no more
// than its lender still declares. A module that frees or moves memory it
// lent declares 0 for it, so views made earlier fail with an index error
// instead of touching memory that is gone. Read this, not count.
int64_t bufCount(const Buf* b);
bool parseBufKind(std::string_view s, BufKind& out);
Value newBuf(BufKind kind, int64_t count);  // zeroed; throws std::bad_alloc
// A view of count elements over data, keeping its lender alive.
Value newView(BufKind kind, int64_t count, void* data, const Value& lender);
Value bufGet(const Buf* b, int64_t i);
void bufSet(Buf* b, int64_t i, double v);

// ---- conversions shared by builtins and the API
// False is null, 0, 0.0 and ""; everything else is true.
inline bool truthy(const Value& v) {
  switch (v.t) {
    case Type::Undef:
    case Type::Null: return false;
    case Type::Int: return v.i != 0;
    case Type::Real: return v.d != 0.0;
    case Type::Str: return v.s->len != 0;
    default: return true;
  }
}
// A text built piece by piece straight into a script string: each growth
// is charged to the run before it is made, so that a builtin building a long
// text (join, string(x), print, format, readfile) fails at the memory limit
// instead of building the whole text first, and the text is not copied
// again when it becomes a value.
struct TextOut {
  Value v;
  TextOut();
  void append(const char* p, size_t n) {
    Str* s = v.s;  // its own: nobody else has seen it
    if (n > s->cap - s->len) {
      appendStr(v, std::string_view(p, n));
      return;
    }
    if (n) std::memcpy(s->data + s->len, p, n);
    s->len += uint32_t(n);
    s->data[s->len] = 0;
  }
  void append(size_t n, char ch);
  TextOut& operator+=(std::string_view s) {
    append(s.data(), s.size());
    return *this;
  }
  TextOut& operator+=(char ch) {
    append(&ch, 1);
    return *this;
  }
  // Room for n more bytes (and the NUL after them) at the end, which the
  // text now takes in: the caller writes them.
  char* extend(size_t n);
  // Room for this many bytes in all, charged now.
  void reserve(size_t bytes);
  std::string_view view() const { return v.s->view(); }
};

std::string toText(const Value& v);           // print form
void appendText(std::string& out, const Value& v);
void appendText(TextOut& out, const Value& v);
// The print form as a script string, built as TextOut builds.
Value textValue(const Value& v);
std::string realText(double d);               // shortest round-trip form
const char* typeName(Type t);
bool valuesEqual(const Value& a, const Value& b);
// Parses a whole text as an integer or a real; false when it is neither.
bool parseNumber(std::string_view s, Value& out);
// Reads a whole decimal real in any locale; beyond the double range it
// gives infinity or zero, as a C library would.
bool readReal(std::string_view s, double& out);

}  // namespace kv
