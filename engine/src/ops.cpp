// Binary operators. Integers stay integers under + - * // %, wrapping on
// overflow; any real makes the result real; "/" always divides as reals.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arith.h"
#include "array.h"
#include "nodes.h"

namespace kv {

using namespace arith;

const char* binopName(BinOp op) {
  static const char* const names[] = {"+", "-", "*", "/", "//", "%", "==", "!=", "<", "<=", ">", ">="};
  return names[int(op)];
}

namespace {

[[noreturn]] void badOperands(Context& c, BinOp op, const Value& a, const Value& b) {
  std::string m = "bad operands for '";
  m += binopName(op);
  m += "': ";
  m += typeName(a.t);
  m += " and ";
  m += typeName(b.t);
  c.fail(m);
}

}  // namespace

Value binop(Context& c, BinOp op, const Value& a, const Value& b) {
  if (a.t == Type::Int && b.t == Type::Int) return intOp(c, op, a.i, b.i);
  if (a.isNumber() && b.isNumber()) {
    if (isComparison(op)) return Value::integer(comparesNumbers(op, a, b));
    return realOp(op, a.num(), b.num());
  }
  switch (op) {
    case BinOp::Add:
      if (a.t == Type::Str || b.t == Type::Str) {
        // An array's text may be long: it is built as a charged string first.
        if (__builtin_expect(a.t == Type::Arr, 0)) return binop(c, op, textValue(a), b);
        if (__builtin_expect(b.t == Type::Arr, 0)) return binop(c, op, a, textValue(b));
        // Straight into a new string made to the final size: its bytes are
        // charged to the run (meter.h) before they are taken, and copied once.
        std::string ta, tb;
        if (a.t != Type::Str) appendText(ta, a);
        if (b.t != Type::Str) appendText(tb, b);
        std::string_view va = a.t == Type::Str ? a.s->view() : std::string_view(ta);
        std::string_view vb = b.t == Type::Str ? b.s->view() : std::string_view(tb);
        Value r = Value::adopt(Type::Str, newStr(va, vb.size()));
        appendStr(r, vb);
        return r;
      }
      break;
    case BinOp::Eq:
    case BinOp::Ne:
      // Comparing long texts is work that makes nothing: it counts towards
      // the time limit's next clock read as making bytes does.
      if (a.t == Type::Str && b.t == Type::Str) c.spend(std::min(a.s->len, b.s->len));
      return Value::integer(valuesEqual(a, b) == (op == BinOp::Eq));
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge:
      if (a.t == Type::Str && b.t == Type::Str) {
        c.spend(std::min(a.s->len, b.s->len));
        int r = compareStr(a.s, b.s);
        bool v = op == BinOp::Lt ? r < 0 : op == BinOp::Le ? r <= 0 : op == BinOp::Gt ? r > 0 : r >= 0;
        return Value::integer(v);
      }
      break;
    default: break;
  }
  badOperands(c, op, a, b);
}

// ---- specialised nodes --------------------------------------------------------
// A tree walker spends its time in dispatch: these nodes read a local or a
// constant operand without evaluating a child node, and do integer and real
// arithmetic inline before falling back to the general rule.

namespace {

constexpr bool isOrdering(BinOp op) {
  return op == BinOp::Lt || op == BinOp::Le || op == BinOp::Gt || op == BinOp::Ge;
}

template <BinOp OP>
struct BinNode : Expr {
  ExprP l, r;
  ExprP takeAddend(const VarRef& v) override {
    if (OP != BinOp::Add || !v.isReadBy(l.get())) return nullptr;
    return std::move(r);
  }
  // Left operand first, as the nodes for locals read them: two arguments
  // of one call would be evaluated in whatever order the compiler chose,
  // and a call on one side may set a variable read on the other.
  Value eval(Context& c, Value* fp) override {
    guard(c);
    Value a = l->eval(c, fp);
    Value b = r->eval(c, fp);
    return fastOp<OP>(c, a, b);
  }
  bool test(Context& c, Value* fp) override {
    guard(c);
    Value a = l->eval(c, fp);
    Value b = r->eval(c, fp);
    return fastTest<OP>(c, a, b);
  }
};

ExprP constantExpr(const Value& k, int line) {
  auto c = std::make_unique<ConstExpr>();
  c->v = k;
  c->line = line;
  return c;
}

ExprP localExpr(int slot, int line) {
  auto l = std::make_unique<LocalExpr>();
  l->slot = slot;
  l->line = line;
  return l;
}

template <BinOp OP>
struct BinLocalConst : Expr {  // local OP constant
  int slot;
  Value k;
  ExprP takeAddend(const VarRef& v) override {
    if (OP != BinOp::Add || v.global || v.slot != slot) return nullptr;
    return constantExpr(k, line);
  }
  Value eval(Context& c, Value* fp) override { return fastOp<OP>(c, fp[slot], k); }
  bool test(Context& c, Value* fp) override { return fastTest<OP>(c, fp[slot], k); }
  bool isLocalCompare(int& s, BinOp& op, int64_t& limit, int& limitSlot) const override {
    if (k.t != Type::Int || !isOrdering(OP)) return false;
    s = slot;
    op = OP;
    limit = k.i;
    limitSlot = -1;
    return true;
  }
};

template <BinOp OP>
struct BinLocalLocal : Expr {
  int a, b;
  ExprP takeAddend(const VarRef& v) override {
    if (OP != BinOp::Add || v.global || v.slot != a) return nullptr;
    return localExpr(b, line);
  }
  Value eval(Context& c, Value* fp) override { return fastOp<OP>(c, fp[a], fp[b]); }
  bool test(Context& c, Value* fp) override { return fastTest<OP>(c, fp[a], fp[b]); }
  bool isLocalCompare(int& s, BinOp& op, int64_t& limit, int& limitSlot) const override {
    if (!isOrdering(OP) || a == b) return false;
    s = a;
    op = OP;
    limit = 0;
    limitSlot = b;
    return true;
  }
};

template <BinOp OP>
struct BinExprConst : Expr {  // any expression OP constant
  ExprP l;
  Value k;
  ExprP takeAddend(const VarRef& v) override {
    if (OP != BinOp::Add || !v.isReadBy(l.get())) return nullptr;
    return constantExpr(k, line);
  }
  Value eval(Context& c, Value* fp) override {
    guard(c);
    return fastOp<OP>(c, l->eval(c, fp), k);
  }
  bool test(Context& c, Value* fp) override {
    guard(c);
    return fastTest<OP>(c, l->eval(c, fp), k);
  }
};

template <BinOp OP>
struct BinExprLocal : Expr {  // any expression OP local
  ExprP l;
  int slot;
  Value eval(Context& c, Value* fp) override {
    guard(c);
    Value a = l->eval(c, fp);
    return fastOp<OP>(c, a, fp[slot]);
  }
  bool test(Context& c, Value* fp) override {
    guard(c);
    Value a = l->eval(c, fp);
    return fastTest<OP>(c, a, fp[slot]);
  }
  ExprP takeAddend(const VarRef& v) override {
    if (OP != BinOp::Add || !v.isReadBy(l.get())) return nullptr;
    return localExpr(slot, line);
  }
};

// a[i] OP x, with a, i and x locals (a[i] * k, a[i] < m): the element is
// read in place when a is an array and i an integer.
template <BinOp OP>
struct BinElementLocal : Expr {
  std::unique_ptr<IndexExpr> l;
  int slot;
  Value eval(Context& c, Value* fp) override {
    const Value& o = fp[l->objSlot];
    const Value& k = fp[l->keySlot];
    if (o.t == Type::Arr && k.t == Type::Int) {
      if (const Value* e = o.a->find(k.i)) return fastOp<OP>(c, *e, fp[slot]);
    }
    Value a = l->eval(c, fp);
    return fastOp<OP>(c, a, fp[slot]);
  }
  bool test(Context& c, Value* fp) override {
    const Value& o = fp[l->objSlot];
    const Value& k = fp[l->keySlot];
    if (o.t == Type::Arr && k.t == Type::Int) {
      if (const Value* e = o.a->find(k.i)) return fastTest<OP>(c, *e, fp[slot]);
    }
    Value a = l->eval(c, fp);
    return fastTest<OP>(c, a, fp[slot]);
  }
};

template <BinOp OP>
ExprP build(ExprP l, ExprP r, int line) {
  auto* ll = dynamic_cast<LocalExpr*>(l.get());
  auto* rl = dynamic_cast<LocalExpr*>(r.get());
  auto* rc = dynamic_cast<ConstExpr*>(r.get());
  ExprP out;
  if (ll && rc) {
    auto n = std::make_unique<BinLocalConst<OP>>();
    n->slot = ll->slot;
    n->k = rc->v;
    out = std::move(n);
  } else if (ll && rl) {
    auto n = std::make_unique<BinLocalLocal<OP>>();
    n->a = ll->slot;
    n->b = rl->slot;
    out = std::move(n);
  } else if (rl && dynamic_cast<IndexExpr*>(l.get()) && static_cast<IndexExpr*>(l.get())->objSlot >= 0) {
    auto n = std::make_unique<BinElementLocal<OP>>();
    n->l.reset(static_cast<IndexExpr*>(l.release()));
    n->slot = rl->slot;
    out = std::move(n);
  } else if (rl) {
    auto n = std::make_unique<BinExprLocal<OP>>();
    n->l = std::move(l);
    n->slot = rl->slot;
    out = std::move(n);
  } else if (rc) {
    auto n = std::make_unique<BinExprConst<OP>>();
    n->l = std::move(l);
    n->k = rc->v;
    out = std::move(n);
  } else {
    auto n = std::make_unique<BinNode<OP>>();
    n->l = std::move(l);
    n->r = std::move(r);
    out = std::move(n);
  }
  out->line = line;
  return out;
}

}  // namespace

bool VarRef::isReadBy(const Expr* e) const {
  if (global) {
    auto* g = dynamic_cast<const GlobalExpr*>(e);
    return g && g->slot == slot;
  }
  auto* l = dynamic_cast<const LocalExpr*>(e);
  return l && l->slot == slot;
}

ExprP makeBinary(BinOp op, ExprP l, ExprP r, int line) {
  switch (op) {
    case BinOp::Add: return build<BinOp::Add>(std::move(l), std::move(r), line);
    case BinOp::Sub: return build<BinOp::Sub>(std::move(l), std::move(r), line);
    case BinOp::Mul: return build<BinOp::Mul>(std::move(l), std::move(r), line);
    case BinOp::Div: return build<BinOp::Div>(std::move(l), std::move(r), line);
    case BinOp::IDiv: return build<BinOp::IDiv>(std::move(l), std::move(r), line);
    case BinOp::Mod: return build<BinOp::Mod>(std::move(l), std::move(r), line);
    case BinOp::Eq: return build<BinOp::Eq>(std::move(l), std::move(r), line);
    case BinOp::Ne: return build<BinOp::Ne>(std::move(l), std::move(r), line);
    case BinOp::Lt: return build<BinOp::Lt>(std::move(l), std::move(r), line);
    case BinOp::Le: return build<BinOp::Le>(std::move(l), std::move(r), line);
    case BinOp::Gt: return build<BinOp::Gt>(std::move(l), std::move(r), line);
    case BinOp::Ge: return build<BinOp::Ge>(std::move(l), std::move(r), line);
  }
  return nullptr;
}

}  // namespace kv
