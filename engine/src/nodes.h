// The executable tree the parser builds. Variables are resolved to frame
// slots (locals) or module slots (globals) while parsing, so running a node
// never looks a name up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "context.h"

namespace kv {

enum class Flow { Next, Break, Continue, Return };
enum class BinOp { Add, Sub, Mul, Div, IDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge };

struct Expr {
  int line = 0;
  int depth = 1;  // height of this expression's tree: running and freeing it recurse that deep
  // Nodes that head long chains (a + b + c ..., a[i][j] ...) check the stack
  // as they run when their tree is deep, so such a chain at the bottom of a
  // deep recursion ends in "stack overflow" instead of a crash.
  void guard(Context& c) const {
    if (depth > 32) checkStack(c);
  }
  virtual ~Expr() = default;
  virtual Value eval(Context& c, Value* fp) = 0;
  // As a condition: comparisons answer without making a value.
  virtual bool test(Context& c, Value* fp) { return truthy(eval(c, fp)); }
  // Where a variable keeps its value, for reading it in place; null for
  // expressions that make values. Valid until script code runs again.
  virtual const Value* ref(Context&, Value*) { return nullptr; }
  // "local < integer" or "local < local" and their kin, for counted loops:
  // limitSlot is -1 when the limit is the constant limit.
  virtual bool isLocalCompare(int&, BinOp&, int64_t&, int&) const { return false; }
  // "x + e" where x is the variable var: gives up e (for x = x + e); null otherwise.
  virtual std::unique_ptr<Expr> takeAddend(const struct VarRef&) { return nullptr; }
};
using ExprP = std::unique_ptr<Expr>;

struct Stmt {
  int line = 0;
  virtual ~Stmt() = default;
  virtual Flow exec(Context& c, Value* fp) = 0;
  // "local += integer" (i++, i -= 2), for counted loops.
  virtual bool isLocalIntStep(int&, int64_t&) const { return false; }
};
using StmtP = std::unique_ptr<Stmt>;

struct FuncDef {
  std::string name;
  const Module* module = nullptr;  // whose globals its body reads by slot
  int line = 0;
  int nparams = 0;
  int nslots = 0;
  StmtP body;
};

using Builtin = Value (*)(Context& c, int argc, Value* argv);
Builtin findBuiltin(const std::string& name);

Value binop(Context& c, BinOp op, const Value& a, const Value& b);
// Fails the run unless key may name an array element (a number or a string).
void checkKey(Context& c, const Value& key);
const char* binopName(BinOp op);

// ---- variables -------------------------------------------------------------

struct VarRef {
  bool global = false;
  int slot = 0;
  Value& ref(Context& c, Value* fp) const { return global ? (*c.globals)[size_t(slot)] : fp[slot]; }
  // True when e reads exactly this variable.
  bool isReadBy(const struct Expr* e) const;
};

// ---- expressions -----------------------------------------------------------

struct ConstExpr : Expr {
  Value v;
  Value eval(Context&, Value*) override { return v; }
};

struct LocalExpr : Expr {
  int slot = 0;
  Value eval(Context&, Value* fp) override { return fp[slot]; }
  const Value* ref(Context&, Value* fp) override { return &fp[slot]; }
};

struct GlobalExpr : Expr {
  int slot = 0;
  Value eval(Context& c, Value*) override { return *ref(c, nullptr); }
  const Value* ref(Context& c, Value*) override;
};

struct ArrayLit : Expr {
  std::vector<ExprP> items;
  Value eval(Context& c, Value* fp) override;
};

struct MapLit : Expr {
  std::vector<std::pair<Value, ExprP>> items;
  Value eval(Context& c, Value* fp) override;
};

struct NegExpr : Expr {
  ExprP e;
  Value eval(Context& c, Value* fp) override;
};

struct NotExpr : Expr {
  ExprP e;
  Value eval(Context& c, Value* fp) override { return Value::integer(!e->test(c, fp)); }
  bool test(Context& c, Value* fp) override { return !e->test(c, fp); }
};

// Binary operator nodes, specialised by operator and operand shape.
ExprP makeBinary(BinOp op, ExprP l, ExprP r, int line);

struct AndExpr : Expr {
  ExprP l, r;
  Value eval(Context& c, Value* fp) override { return Value::integer(test(c, fp)); }
  bool test(Context& c, Value* fp) override {
    guard(c);
    return l->test(c, fp) && r->test(c, fp);
  }
};

struct OrExpr : Expr {
  ExprP l, r;
  Value eval(Context& c, Value* fp) override { return Value::integer(test(c, fp)); }
  bool test(Context& c, Value* fp) override {
    guard(c);
    return l->test(c, fp) || r->test(c, fp);
  }
};

struct CondExpr : Expr {
  ExprP cond, a, b;
  Value eval(Context& c, Value* fp) override { return cond->test(c, fp) ? a->eval(c, fp) : b->eval(c, fp); }
};

// a[k], a[k1, k2]; user values answer through their "__get" method.
struct IndexExpr : Expr {
  ExprP obj;
  std::vector<ExprP> subs;
  // a[i] with a and i both locals: their slots, read without running nodes.
  int objSlot = -1, keySlot = -1;
  Value eval(Context& c, Value* fp) override;
};

// a.name: an array element, or a user value's "__get".
struct MemberExpr : Expr {
  ExprP obj;
  Value name;  // a string
  Value eval(Context& c, Value* fp) override;
};

// name(args): a script function, else a plug-in's global, else a builtin.
struct CallExpr : Expr {
  std::string name;
  std::vector<ExprP> args;
  FuncDef* fn = nullptr;
  PrimitiveHandler prim = nullptr;
  Builtin builtin = nullptr;
  Value eval(Context& c, Value* fp) override;
};

// obj.name(args): the method registered under name and the receiver's tag.
struct MethodExpr : Expr {
  ExprP obj;
  std::string name;
  std::vector<ExprP> args;
  TypeTag cachedTag = 0;
  PrimitiveHandler cached = nullptr;
  Value eval(Context& c, Value* fp) override;
};

// ---- statements --------------------------------------------------------------

struct ExprStmt : Stmt {
  ExprP e;
  Flow exec(Context& c, Value* fp) override { e->eval(c, fp); return Flow::Next; }
};

// x = v, x += v ... on a local or global variable: nodes specialised by
// variable kind and operator.
StmtP makeAssignVar(VarRef var, bool compound, BinOp op, ExprP rhs, int line);
// x = x + e: appends to x's string in place while x is its only owner, as
// x += e does, with x still read before e runs.
StmtP makeSelfAdd(VarRef var, ExprP addend, int line);

struct AssignIndex : Stmt {
  ExprP obj;
  std::vector<ExprP> subs;
  int objSlot = -1, keySlot = -1;  // a[i] = v with a and i locals
  bool compound = false;
  BinOp op = BinOp::Add;
  ExprP rhs;
  Flow exec(Context& c, Value* fp) override;
};

struct AssignMember : Stmt {
  ExprP obj;
  Value name;
  bool compound = false;
  BinOp op = BinOp::Add;
  ExprP rhs;
  Flow exec(Context& c, Value* fp) override;
};

struct Block : Stmt {
  std::vector<StmtP> body;
  Flow exec(Context& c, Value* fp) override {
    for (auto& s : body) {
      c.line = s->line;
      Flow f = s->exec(c, fp);
      if (f != Flow::Next) return f;
    }
    return Flow::Next;
  }
};

// if (a) ... else if (b) ... else ...: one node for the whole chain, so a
// long chain is run and freed in a loop, not by recursion.
struct IfStmt : Stmt {
  struct Branch {
    int line;  // of its "if"
    ExprP cond;
    StmtP then;
  };
  std::vector<Branch> branches;
  StmtP otherwise;
  Flow exec(Context& c, Value* fp) override;
};

struct WhileStmt : Stmt {
  ExprP cond;
  StmtP body;
  Flow exec(Context& c, Value* fp) override;
};

struct ForStmt : Stmt {
  StmtP init;
  ExprP cond;
  StmtP step;
  StmtP body;
  Flow exec(Context& c, Value* fp) override;
};

// for (...; i < n; i++) over a local integer: the test and the step are
// done inline while the counter stays an integer.
StmtP makeFor(std::unique_ptr<ForStmt> loop);

struct ForInStmt : Stmt {
  bool hasKey = false;
  VarRef key, val;
  ExprP seq;
  StmtP body;
  Flow exec(Context& c, Value* fp) override;
};

struct BreakStmt : Stmt {
  Flow exec(Context&, Value*) override { return Flow::Break; }
};
struct ContinueStmt : Stmt {
  Flow exec(Context&, Value*) override { return Flow::Continue; }
};
struct ReturnStmt : Stmt {
  ExprP e;
  Flow exec(Context& c, Value* fp) override {
    if (e) c.ret = e->eval(c, fp);
    else c.ret.release();
    return Flow::Return;
  }
};

// ---- calls shared with the API -----------------------------------------------

Value callFunction(Context& c, FuncDef* f, Value* args, int argc);
Value callPrimitive(Context& c, PrimitiveHandler h, const char* name, Value* args, int argc, bool method = false);
// The user-value protocol: __get / __set through the receiver's tag.
Value callMethod(Context& c, const char* name, Value* args, int argc);

}  // namespace kv
