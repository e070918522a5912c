// Assignment to variables, specialised by variable kind (frame slot or
// module global) and operator, with integer and real updates done in place.
#include "arith.h"
#include "nodes.h"

namespace kv {

using namespace arith;

namespace {

template <bool GLOBAL>
inline Value& slotRef(Context& c, Value* fp, int slot) {
  if constexpr (GLOBAL) return (*c.globals)[size_t(slot)];
  else return fp[slot];
}

[[noreturn]] void undefinedVariable(Context& c, int slot) {
  c.fail("undefined variable '" + c.mod->globalNames[size_t(slot)] + "'");
}

template <BinOp OP>
__attribute__((always_inline)) inline void updateInPlace(Context& c, Value& t, const Value& r) {
  if (t.t == Type::Int && r.t == Type::Int) {
    if constexpr (OP == BinOp::Add) { t.i = wrapAdd(t.i, r.i); return; }
    if constexpr (OP == BinOp::Sub) { t.i = wrapSub(t.i, r.i); return; }
    if constexpr (OP == BinOp::Mul) { t.i = wrapMul(t.i, r.i); return; }
  } else if (t.t == Type::Real && r.isNumber()) {
    double y = r.num();
    if constexpr (OP == BinOp::Add) { t.d += y; return; }
    if constexpr (OP == BinOp::Sub) { t.d -= y; return; }
    if constexpr (OP == BinOp::Mul) { t.d *= y; return; }
    if constexpr (OP == BinOp::Div) { t.d /= y; return; }
  } else if constexpr (OP == BinOp::Add) {
    if (t.t == Type::Str) {  // s += x appends in place while s is the string's only owner
      if (r.t == Type::Str) appendStr(t, r.s->view());
      else if (r.t == Type::Arr) appendStr(t, textValue(r).s->view());  // a long text, charged as it is built
      else {
        std::string text;
        appendText(text, r);
        appendStr(t, text);
      }
      return;
    }
  }
  t = fastOp<OP>(c, t, r);
}

template <bool GLOBAL>
struct SetVar : Stmt {
  int slot;
  ExprP rhs;
  Flow exec(Context& c, Value* fp) override {
    // The right side runs first: a handler it calls may add globals, which moves their slots.
    Value v = rhs->eval(c, fp);
    slotRef<GLOBAL>(c, fp, slot) = std::move(v);
    return Flow::Next;
  }
};

template <bool GLOBAL, BinOp OP>
struct UpdateVar : Stmt {
  int slot;
  ExprP rhs;
  Flow exec(Context& c, Value* fp) override {
    Value r = rhs->eval(c, fp);
    Value& t = slotRef<GLOBAL>(c, fp, slot);
    if (GLOBAL && t.t == Type::Undef) undefinedVariable(c, slot);
    updateInPlace<OP>(c, t, r);
    return Flow::Next;
  }
};

template <bool GLOBAL, BinOp OP>
struct UpdateVarConst : Stmt {  // i++, x *= 2
  int slot;
  Value k;
  Flow exec(Context& c, Value* fp) override {
    Value& t = slotRef<GLOBAL>(c, fp, slot);
    if (GLOBAL && t.t == Type::Undef) undefinedVariable(c, slot);
    updateInPlace<OP>(c, t, k);
    return Flow::Next;
  }
  bool isLocalIntStep(int& s, int64_t& delta) const override {
    if (GLOBAL || k.t != Type::Int || !(OP == BinOp::Add || OP == BinOp::Sub)) return false;
    s = slot;
    delta = OP == BinOp::Add ? k.i : int64_t(0 - uint64_t(k.i));
    return true;
  }
};

template <bool GLOBAL>
struct SelfAdd : Stmt {  // x = x + e
  int slot;
  ExprP addend;
  Flow exec(Context& c, Value* fp) override {
    Value before = slotRef<GLOBAL>(c, fp, slot);  // x is read first, as "x + e" reads it
    if (GLOBAL && before.t == Type::Undef) undefinedVariable(c, slot);
    Value r = addend->eval(c, fp);
    Value& t = slotRef<GLOBAL>(c, fp, slot);
    if (t.t == before.t && t.i == before.i) {
      before.release();  // x's value is unchanged: x may be its string's only owner again
      updateInPlace<BinOp::Add>(c, t, r);
    } else {
      t = binop(c, BinOp::Add, before, r);  // e changed x (a function set the global)
    }
    return Flow::Next;
  }
};

template <bool GLOBAL, BinOp OP>
StmtP makeUpdate(int slot, ExprP rhs) {
  if (auto* k = dynamic_cast<ConstExpr*>(rhs.get())) {
    auto n = std::make_unique<UpdateVarConst<GLOBAL, OP>>();
    n->slot = slot;
    n->k = k->v;
    return n;
  }
  auto n = std::make_unique<UpdateVar<GLOBAL, OP>>();
  n->slot = slot;
  n->rhs = std::move(rhs);
  return n;
}

template <bool GLOBAL>
StmtP makeFor(bool compound, BinOp op, int slot, ExprP rhs) {
  if (!compound) {
    auto n = std::make_unique<SetVar<GLOBAL>>();
    n->slot = slot;
    n->rhs = std::move(rhs);
    return n;
  }
  switch (op) {
    case BinOp::Add: return makeUpdate<GLOBAL, BinOp::Add>(slot, std::move(rhs));
    case BinOp::Sub: return makeUpdate<GLOBAL, BinOp::Sub>(slot, std::move(rhs));
    case BinOp::Mul: return makeUpdate<GLOBAL, BinOp::Mul>(slot, std::move(rhs));
    case BinOp::Div: return makeUpdate<GLOBAL, BinOp::Div>(slot, std::move(rhs));
    case BinOp::IDiv: return makeUpdate<GLOBAL, BinOp::IDiv>(slot, std::move(rhs));
    default: return makeUpdate<GLOBAL, BinOp::Mod>(slot, std::move(rhs));
  }
}

}  // namespace

template <bool GLOBAL>
StmtP selfAdd(int slot, ExprP addend) {
  auto n = std::make_unique<SelfAdd<GLOBAL>>();
  n->slot = slot;
  n->addend = std::move(addend);
  return n;
}

StmtP makeSelfAdd(VarRef var, ExprP addend, int line) {
  StmtP s = var.global ? selfAdd<true>(var.slot, std::move(addend)) : selfAdd<false>(var.slot, std::move(addend));
  s->line = line;
  return s;
}

StmtP makeAssignVar(VarRef var, bool compound, BinOp op, ExprP rhs, int line) {
  StmtP s = var.global ? makeFor<true>(compound, op, var.slot, std::move(rhs))
                       : makeFor<false>(compound, op, var.slot, std::move(rhs));
  s->line = line;
  return s;
}

}  // namespace kv
