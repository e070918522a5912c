// Running expressions and statements: variables, literals, subscripts,
// assignment and control flow.
#include <string>

#include "array.h"
#include "frame.h"
#include "nodes.h"

namespace kv {

// Evaluates expression nodes to a Value and executes statement nodes to a Flow, through which
// break and return reach the enclosing loop or function. Subscripts try a short path for arrays
// with integer keys, then use readElement and writeElement for built-in containers, or userGet and
// userSet, which call methods of user values. Control flow sets c.line before it runs a part,
// because c.fail puts that line in its message. makeFor replaces simple counting loops with
// CountedFor, which falls back on the general loop's test and step when a value is not an integer.
const Value* GlobalExpr::ref(Context& c, Value*) {
  const Value& v = (*c.globals)[size_t(slot)];
  // A global has its slot from the parse on and holds Undef until something is assigned, so an
  // early read ends here.
  if (v.t == Type::Undef) c.fail("undefined variable '" + c.mod->globalNames[size_t(slot)] + "'");
  return &v;
}

Value ArrayLit::eval(Context& c, Value* fp) {
  Value out = newArr(items.size());
  for (auto& e : items) out.a->push(e->eval(c, fp));
  return out;
}

Value MapLit::eval(Context& c, Value* fp) {
  Value out = newArr(items.size());
  for (auto& [k, e] : items) out.a->set(k, e->eval(c, fp));
  return out;
}

Value NegExpr::eval(Context& c, Value* fp) {
  Value v = e->eval(c, fp);
  // Negating as unsigned avoids signed overflow: 5 gives -5, and the smallest int64_t gives
  // itself.
  if (v.t == Type::Int) return Value::integer(int64_t(0 - uint64_t(v.i)));
  if (v.t == Type::Real) return Value::real(-v.d);
  c.fail(std::string("bad operand for unary '-': ") + typeName(v.t));
}

// ---- subscripts ----------------------------------------------------------------

namespace {

// Accepts 0 to count - 1: with a count of 3, index 2 passes while 3 and -1 fail. Strings are
// refused before keyAsInt is asked.
int64_t bufIndex(Context& c, const Value& key, int64_t count, const char* what) {
  int64_t n;
  if (key.t != Type::Str && keyAsInt(key, n)) {
    if (n >= 0 && n < count) return n;
    c.fail("index " + std::to_string(n) + " out of range (" + what + " of " + std::to_string(count) + ")");
  }
  c.fail(std::string("a ") + what + " index must be an integer, not " + typeName(key.t));
}

}  // namespace

void checkKey(Context& c, const Value& key) {
  if (!validKey(key)) c.fail(std::string("an array key must be a number or a string, not ") + typeName(key.t));
}

namespace {

Value readElement(Context& c, const Value& obj, const Value& key) {
  switch (obj.t) {
    case Type::Arr: {
      checkKey(c, key);
      Value* p = obj.a->find(key);
      // A missing key reads as a default Value, whereas buffers and strings fail on an index out
      // of range.
      return p ? *p : Value();
    }
    case Type::Buf: return bufGet(obj.b, bufIndex(c, key, bufCount(obj.b), "buffer"));
    case Type::Str: {
      int64_t i = bufIndex(c, key, obj.s->len, "string");
      // Indexing goes by byte, so a multi-byte UTF-8 character comes back one byte at a time.
      return strValue(std::string_view(obj.s->data + i, 1));
    }
    default: c.fail(std::string("cannot index a value of type ") + typeName(obj.t));
  }
}

void writeElement(Context& c, const Value& obj, const Value& key, Value v) {
  switch (obj.t) {
    case Type::Arr:
      checkKey(c, key);
      obj.a->set(key, std::move(v));
      return;
    case Type::Buf: {
      int64_t i = bufIndex(c, key, bufCount(obj.b), "buffer");
      if (!v.isNumber()) c.fail(std::string("a buffer holds numbers, not ") + typeName(v.t));
      bufSet(obj.b, i, v.num());
      return;
    }
    case Type::Str: c.fail("strings cannot be changed in place");
    default: c.fail(std::string("cannot index a value of type ") + typeName(obj.t));
  }
}

// __get(obj, subs...) / __set(obj, subs..., value) on a user value.
Value userGet(Context& c, Value obj, Value* subs, int n) {
  KV_NEW_FRAME(c, args, n + 1);
  args[0] = std::move(obj);
  for (int i = 0; i < n; i++) args[i + 1] = subs[i];
  return callMethod(c, "__get", args, n + 1);
}

// With two subscripts n is 2, so the new value sits in args[3] and the method gets 4 arguments.
// Its result is dropped.
void userSet(Context& c, Value obj, Value* subs, int n, Value v) {
  KV_NEW_FRAME(c, args, n + 2);
  args[0] = std::move(obj);
  for (int i = 0; i < n; i++) args[i + 1] = subs[i];
  args[n + 1] = std::move(v);
  callMethod(c, "__set", args, n + 2);
}

// Evaluates the subscripts of a[k1, k2...] into a small array.
struct Subs {
  std::vector<Value> v;
  Subs(Context& c, Value* fp, const std::vector<ExprP>& exprs) {
    v.reserve(exprs.size());
    for (auto& e : exprs) v.push_back(e->eval(c, fp));
  }
};

Value readIndexed(Context& c, const Value& obj, Subs& s) {
  if (obj.t == Type::User) return userGet(c, obj, s.v.data(), int(s.v.size()));
  if (s.v.size() != 1) c.fail(std::string("a value of type ") + typeName(obj.t) + " takes one subscript");
  return readElement(c, obj, s.v[0]);
}

}  // namespace

Value IndexExpr::eval(Context& c, Value* fp) {
  guard(c);
  // Container and key are both read straight from the frame, so a node with objSlot set must have
  // a valid keySlot too. Other types fall through to the general path.
  if (objSlot >= 0) {
    const Value& o = fp[objSlot];
    const Value& k = fp[keySlot];
    if (o.t == Type::Arr && k.t == Type::Int) {
      Value* e = o.a->find(k.i);
      return e ? *e : Value();
    }
  }
  if (subs.size() == 1) {
    // One subscript: the key first, then the container read in place.
    Value key = subs[0]->eval(c, fp);
    // Taken after the key has run, so that no script code can change the container between here
    // and its use. A null pointer means there is no place to read from; the value is then
    // evaluated and kept alive in held.
    const Value* p = obj->ref(c, fp);
    Value held;
    if (!p) {
      held = obj->eval(c, fp);
      p = &held;
    }
    if (p->t == Type::Arr && key.t == Type::Int) {  // a list read by index
      Value* e = p->a->find(key.i);
      return e ? *e : Value();
    }
    if (p->t == Type::User) return userGet(c, *p, &key, 1);
    return readElement(c, *p, key);
  }
  // Here the object comes first: f()[g(), h()] runs f, g, h, while f()[g()] above runs g before f.
  Value o = obj->eval(c, fp);
  Subs s(c, fp, subs);
  return readIndexed(c, o, s);
}

Value MemberExpr::eval(Context& c, Value* fp) {
  guard(c);
  Value o = obj->eval(c, fp);
  if (o.t == Type::Arr) {
    Value* p = o.a->find(name.s->view());
    return p ? *p : Value();
  }
  // The member name is passed as a single string subscript, so o.x and o["x"] reach __get with the
  // same arguments.
  if (o.t == Type::User) return userGet(c, std::move(o), &name, 1);
  c.fail(std::string("cannot read member '") + std::string(name.s->view()) + "' of a value of type " +
         typeName(o.t));
}

// ---- assignment -----------------------------------------------------------------

Flow AssignIndex::exec(Context& c, Value* fp) {
  if (subs.size() == 1) {
    // The key is a copy, fixed before the right side runs. If i is 2 and f sets i to 7, a[i] = f()
    // still writes element 2.
    Value key = keySlot >= 0 ? fp[keySlot] : subs[0]->eval(c, fp);
    Value v = rhs->eval(c, fp);
    if (objSlot >= 0 && !compound) {
      const Value& o = fp[objSlot];
      if (o.t == Type::Arr && key.t == Type::Int) {  // a list written by index
        o.a->set(key.i, std::move(v));
        return Flow::Next;
      }
    }
    // Looked up only after the right side has run, so the write goes to the container the variable
    // holds by then.
    const Value* p = obj->ref(c, fp);
    Value held;
    if (!p) {
      held = obj->eval(c, fp);
      p = &held;
    }
    if (p->t == Type::Arr && key.t == Type::Int && !compound) {  // a list written by index
      p->a->set(key.i, std::move(v));
      return Flow::Next;
    }
    if (p->t == Type::User) {
      // Keeps the object alive on its own, since a handler may call back into the script and
      // replace the variable p points to.
      Value o = *p;
      if (compound) v = binop(c, op, userGet(c, o, &key, 1), v);
      userSet(c, std::move(o), &key, 1, std::move(v));
      return Flow::Next;
    }
    // The old value is read after the right side was evaluated and becomes the left operand: with
    // a[1] at 4, a[1] += 3 writes 7.
    if (compound) v = binop(c, op, readElement(c, *p, key), v);
    writeElement(c, *p, key, std::move(v));
    return Flow::Next;
  }
  Value o = obj->eval(c, fp);
  Subs s(c, fp, subs);
  // Only user values take several subscripts. The check comes after the subscripts are evaluated
  // but before the right side, which does not run on failure.
  if (o.t != Type::User) c.fail(std::string("a value of type ") + typeName(o.t) + " takes one subscript");
  Value v = rhs->eval(c, fp);
  if (compound) v = binop(c, op, userGet(c, o, s.v.data(), int(s.v.size())), v);
  userSet(c, std::move(o), s.v.data(), int(s.v.size()), std::move(v));
  return Flow::Next;
}

Flow AssignMember::exec(Context& c, Value* fp) {
  // Unlike a single subscript, the object is evaluated before the right side: if f replaces a, a.x
  // = f() still writes to the earlier array.
  Value o = obj->eval(c, fp);
  Value v = rhs->eval(c, fp);
  if (o.t == Type::Arr) {
    if (compound) {
      Value* p = o.a->find(name.s->view());
      // A missing member enters the operation as a default Value.
      v = binop(c, op, p ? *p : Value(), v);
    }
    o.a->set(name.s->view(), std::move(v));
    return Flow::Next;
  }
  if (o.t == Type::User) {
    if (compound) v = binop(c, op, userGet(c, o, &name, 1), v);
    userSet(c, std::move(o), &name, 1, std::move(v));
    return Flow::Next;
  }
  c.fail(std::string("cannot set member '") + std::string(name.s->view()) + "' of a value of type " +
         typeName(o.t));
}

// ---- control flow ----------------------------------------------------------------

Flow IfStmt::exec(Context& c, Value* fp) {
  // The first test runs on the statement's own line, set by the block.
  Branch* b = branches.data();
  Branch* end = b + branches.size();
  // The condition is read before b is compared with end, so a statement needs at least one branch.
  for (;;) {
    if (b->cond->test(c, fp)) {
      c.line = b->then->line;
      return b->then->exec(c, fp);
    }
    if (++b == end) break;
    c.line = b->line;
  }
  if (otherwise) {
    c.line = otherwise->line;
    return otherwise->exec(c, fp);
  }
  return Flow::Next;
}

Flow WhileStmt::exec(Context& c, Value* fp) {
  for (;;) {
    // Ticking on every turn lets the time limit stop a loop even when its body does nothing.
    c.tick();
    // The body left its own line behind, so the test needs the loop's line again.
    c.line = line;
    if (!cond->test(c, fp)) return Flow::Next;
    c.line = body->line;
    Flow f = body->exec(c, fp);
    if (f == Flow::Break) return Flow::Next;
    if (f == Flow::Return) return f;
  }
}

Flow ForStmt::exec(Context& c, Value* fp) {
  if (init) init->exec(c, fp);
  for (;;) {
    c.tick();
    c.line = line;
    if (cond && !cond->test(c, fp)) return Flow::Next;
    c.line = body->line;
    Flow f = body->exec(c, fp);
    if (f == Flow::Break) return Flow::Next;
    if (f == Flow::Return) return f;
    // Only break and return leave before this point; any other flow from the body still runs the
    // step.
    if (step) {
      c.line = line;
      step->exec(c, fp);
    }
  }
}

namespace {

// A for loop over one local counter, with the comparison fixed at compile time. Types are checked
// again on each turn because the body may store anything in the counter or the limit. With Lt, a
// start of 0, limit 3 and delta 1, the body runs for 0, 1 and 2.
template <BinOp CMP>
struct CountedFor : Stmt {
  std::unique_ptr<ForStmt> loop;  // the general form, for when the counter stops being an integer
  int slot;
  int64_t limit, delta;
  int limitSlot;  // -1: the limit is the constant

  static bool more(int64_t i, int64_t lim) {
    if constexpr (CMP == BinOp::Lt) return i < lim;
    if constexpr (CMP == BinOp::Le) return i <= lim;
    if constexpr (CMP == BinOp::Gt) return i > lim;
    return i >= lim;
  }

  // The limit as an integer, or false when the general test must decide.
  bool integerLimit(const Value* fp, int64_t& lim) const {
    if (limitSlot < 0) {
      lim = limit;
      return true;
    }
    const Value& v = fp[limitSlot];
    // Read before the type is known, so lim means something only when the result is true.
    lim = v.i;
    return v.t == Type::Int;
  }

  Flow exec(Context& c, Value* fp) override {
    if (loop->init) loop->init->exec(c, fp);
    for (;;) {
      c.tick();
      Value& i = fp[slot];
      int64_t lim;
      bool fast = i.t == Type::Int && integerLimit(fp, lim);
      // An integer comparison cannot fail, so the line is set only for the general test, which may
      // raise an error.
      if (!fast) c.line = line;
      if (fast ? !more(i.i, lim) : !loop->cond->test(c, fp)) return Flow::Next;
      c.line = loop->body->line;
      Flow f = loop->body->exec(c, fp);
      if (f == Flow::Break) return Flow::Next;
      if (f == Flow::Return) return f;
      // Fetched again because the body may have assigned the counter; if it is no longer an
      // integer, the script's own step runs.
      Value& j = fp[slot];
      // Adding as unsigned makes the counter wrap at the ends of int64_t instead of overflowing,
      // which would be undefined.
      if (j.t == Type::Int) j.i = int64_t(uint64_t(j.i) + uint64_t(delta));
      else {
        c.line = line;
        loop->step->exec(c, fp);
      }
    }
  }
};

template <BinOp CMP>
StmtP counted(std::unique_ptr<ForStmt> loop, int slot, int64_t limit, int64_t delta, int limitSlot) {
  auto n = std::make_unique<CountedFor<CMP>>();
  // Read before loop is moved into the node below.
  n->line = loop->line;
  n->slot = slot;
  n->limit = limit;
  n->delta = delta;
  n->limitSlot = limitSlot;
  n->loop = std::move(loop);
  return n;
}

}  // namespace

// Needs a test and a step on the same local: i < 10 with a step of 2 gives limit 10 and delta 2,
// while testing i and stepping j keeps the general loop. The out variables are used only after
// both queries have succeeded.
StmtP makeFor(std::unique_ptr<ForStmt> loop) {
  int condSlot, stepSlot, limitSlot;
  BinOp cmp;
  int64_t limit, delta;
  if (loop->cond && loop->step && loop->cond->isLocalCompare(condSlot, cmp, limit, limitSlot) &&
      loop->step->isLocalIntStep(stepSlot, delta) && condSlot == stepSlot) {
    switch (cmp) {
      case BinOp::Lt: return counted<BinOp::Lt>(std::move(loop), condSlot, limit, delta, limitSlot);
      case BinOp::Le: return counted<BinOp::Le>(std::move(loop), condSlot, limit, delta, limitSlot);
      case BinOp::Gt: return counted<BinOp::Gt>(std::move(loop), condSlot, limit, delta, limitSlot);
      // Anything but Lt, Le and Gt runs as Ge, so isLocalCompare must accept only these four
      // comparisons.
      default: return counted<BinOp::Ge>(std::move(loop), condSlot, limit, delta, limitSlot);
    }
  }
  return loop;
}

Flow ForInStmt::exec(Context& c, Value* fp) {
  // Holding the sequence keeps it alive even if the body reassigns the variable it came from.
  Value s = seq->eval(c, fp);  // held for the whole loop
  int64_t n;
  if (s.t == Type::Arr) n = int64_t(s.a->size());
  else if (s.t == Type::Buf) n = bufCount(s.b);
  else if (s.t == Type::Null) return Flow::Next;
  else c.fail(std::string("cannot iterate over a value of type ") + typeName(s.t));
  for (int64_t i = 0;; i++) {
    c.tick();
    if (s.t == Type::Arr) {
      // The size is read on each turn: if the body appends one element to an array of 3, the loop
      // makes 4 turns, and an array that shrinks ends it early.
      if (uint64_t(i) >= s.a->size()) break;  // elements added meanwhile are visited
      if (hasKey) key.ref(c, fp) = s.a->keyValue(size_t(i));
      val.ref(c, fp) = s.a->vals[size_t(i)];
    } else {
      // For a buffer n is the count at the start, so elements beyond it are not visited even if
      // the buffer grows.
      if (i >= n || i >= bufCount(s.b)) break;  // the body may have withdrawn lent memory
      if (hasKey) key.ref(c, fp) = Value::integer(i);
      val.ref(c, fp) = bufGet(s.b, i);
    }
    c.line = body->line;
    Flow f = body->exec(c, fp);
    if (f == Flow::Break) break;
    if (f == Flow::Return) return f;
  }
  // The loop variables are not reset and keep what the last turn stored; after an empty sequence
  // they are untouched.
  return Flow::Next;
}

}  // namespace kv
