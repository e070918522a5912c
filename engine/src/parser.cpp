// A recursive-descent parser that builds the executable tree directly,
// resolving every variable to a frame or module slot as it goes.
#include "parser.h"

#include <cmath>
#include <unordered_map>

#include "array.h"
#include "lexer.h"
#include "nodes.h"
#include "registry.h"

namespace kv {

namespace {

// Thrown by advance(), fail() and failAt() from whatever depth the parser has reached, and caught
// in parseModule(), which puts the script's path before line and col. Unwinding frees the
// half-built trees through their unique_ptrs.
struct ParseError {
  int line, col;
  std::string msg;
};

// Names a script may read but never assign.
bool constantValue(const std::string& name, Value& out) {
  // out is written only when the name matches. declare() and resolveAssignable() pass a dummy
  // because they just need to know whether the name is reserved.
  if (name == "PI") out = Value::real(M_PI);
  else if (name == "E") out = Value::real(M_E);
  else if (name == "INF") out = Value::real(INFINITY);
  else if (name == "NAN") out = Value::real(NAN);
  else return false;
  return true;
}

// Locals of the function being parsed: nested block scopes over one frame.
struct FuncScope {
  // The innermost block is at the back, and each map leads from a name to its frame slot.
  std::vector<std::unordered_map<std::string, int>> blocks;
  // The next free slot. closeBlock() winds it back, so sibling blocks reuse slots while max keeps
  // the highest count reached. With parameters a and b in slots 0 and 1, two blocks one after the
  // other that declare x and y both use slot 2, and max ends at 3.
  int next = 0;
  int max = 0;
};

// Counts live Nest guards, not brackets. A parenthesis passes through both expression() and
// unary() and so costs two, which leaves room for a little under 200 nested parentheses.
constexpr int kMaxNesting = 400;
// Operator chains (a + b + c ..., a[i][j] ...) are parsed in loops but make
// trees as deep as they are long. Freeing a tree recurses once per level, so
// its height is bounded too; running one checks the stack (Expr::guard).
constexpr int kMaxDepth = 1000;

// Works on a window of two tokens, cur_ and peek_. parseAll() sends functions and imports to their
// own methods and collects the other statements in the module's main block. Statements call down
// into expression(), whose levels run from loosest to tightest binding and end in primary(). Names
// get their slots the moment they are read, so declarations and scopes must open and close in
// source order. Calls are the exception: they are linked to functions at the end.
class Parser {
 public:
  Parser(Module& m, std::string_view src) : mod_(m), lex_(src) {}

  void parseAll() {
    // The first call reads the first token into peek_, and the second moves it to cur_. The parser
    // methods may look at cur_ only after both.
    advance();
    advance();
    auto main = std::make_unique<Block>();
    main->line = 1;
    while (cur_.kind != Tok::End) {
      if (cur_.kind == Tok::Function) {
        // Functions and imports add nothing to main. An import has loaded its plug-in by the time
        // parseImport() returns, so before the script's first statement runs.
        parseFunction();
        continue;
      }
      if (cur_.kind == Tok::Import) {
        parseImport();
        continue;
      }
      main->body.push_back(statement());
    }
    mod_.main = std::move(main);
    // Linking waits for the whole source so that a function can be called above its definition.
    // The pointers are borrowed from nodes owned by main or funcStore, so a parsed CallExpr must
    // not be freed before this loop. A name that matches no function leaves fn as it was.
    for (CallExpr* call : calls_) {
      auto it = mod_.funcs.find(call->name);
      if (it != mod_.funcs.end()) call->fn = it->second;
    }
  }

 private:
  // ---- tokens ----
  void advance() {
    cur_ = std::move(peek_);
    std::string err;
    // The lexer runs one token ahead, so a bad token is reported as soon as it would enter peek_.
    // Its position comes from the lexer, since cur_ still stands before it.
    if (!lex_.next(peek_, err)) throw ParseError{lex_.errorLine(), lex_.errorCol(), err};
  }
  [[noreturn]] void fail(const std::string& msg) { throw ParseError{cur_.line, cur_.col, msg}; }
  // For complaints about a token already consumed, where fail() would point at whatever follows
  // it.
  [[noreturn]] void failAt(const Token& t, const std::string& msg) { throw ParseError{t.line, t.col, msg}; }
  bool accept(Tok k) {
    if (cur_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k, const char* what) {
    if (cur_.kind != k) fail(std::string("expected ") + what + " but found " + describe(cur_));
    advance();
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::Ident: return "'" + t.text + "'";
      case Tok::End: return "end of file";
      case Tok::String: return "a string";
      case Tok::Int:
      case Tok::Real: return "a number";
      // '//' is an operator token here, so a script that uses it to begin a comment ends up with
      // this message where an expression or a semicolon was due.
      case Tok::SlashSlash: return "'//' (floor division; comments start with '#')";
      default: return tokName(t.kind);
    }
  }
  std::string ident(const char* what) {
    if (cur_.kind != Tok::Ident) fail(std::string("expected ") + what + " but found " + describe(cur_));
    // Copied before advance(), which overwrites cur_.
    std::string s = cur_.text;
    advance();
    return s;
  }

  // Records the height of e's tree, failing when it grows too deep.
  void setDepth(Expr& e, int depth) {
    e.depth = depth;
    if (depth > kMaxDepth) fail("too deeply nested");
  }
  // Makes e at least one level above child.
  void above(Expr& e, const Expr* child) {
    // Called once for each child, it leaves e one above the tallest: after a child of height 5 e
    // is at least 6, and a later child of height 3 changes nothing. A null child is skipped.
    if (child && child->depth >= e.depth) setDepth(e, child->depth + 1);
  }

  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      // The count bounds the nesting, and stackHasRoom() covers a thread whose stack runs short
      // sooner. When this throws, the destructor does not run and depth_ stays raised, which no
      // longer matters because the parse is over.
      if (++p.depth_ > kMaxNesting || !stackHasRoom()) p.fail("too deeply nested");
    }
    ~Nest() { p.depth_--; }
  };

  // ---- scopes ----
  // Top-level code runs with the module's globals as its frame: a global
  // declared by a top-level "var" is read and written there like a local
  // (by the same nodes, as fast) wherever the declaration has surely run,
  // that is lexically after it in its block. Elsewhere, and in functions,
  // a global is looked up by slot and checked for being set.
  void openBlock() {
    if (fs_) fs_->blocks.emplace_back();
    else top_.emplace_back();
  }
  void closeBlock(int savedNext) {
    // Top-level slots belong to the module by name and are not handed back, so savedNext is
    // ignored here. Once the block is closed, the same name resolves as a global.
    if (!fs_) {
      top_.pop_back();
      return;
    }
    fs_->blocks.pop_back();
    // Frees the closed block's slots for the next sibling. savedNext must have been read before
    // the block declared anything.
    fs_->next = savedNext;
  }
  VarRef declare(const std::string& name, const Token& at) {
    Value dummy;
    if (constantValue(name, dummy)) failAt(at, "'" + name + "' is a constant");
    VarRef r;
    // At top level a repeated var is accepted, where a function refuses it: the map entry is
    // simply written again.
    if (!fs_) {
      r.slot = mod_.globalSlot(name);  // a frame slot of the top level
      top_.back()[name] = r.slot;
      return r;
    }
    auto& block = fs_->blocks.back();
    // Only the innermost block is checked, so an inner block may shadow an outer name and gets a
    // fresh slot for it.
    if (block.count(name)) failAt(at, "'" + name + "' is already declared here");
    int slot = fs_->next++;
    if (fs_->next > fs_->max) fs_->max = fs_->next;
    block.emplace(name, slot);
    r.slot = slot;
    return r;
  }
  bool findLocal(const std::string& name, int& slot) const {
    // Inside a function top_ is not searched, because its slots index the module's globals and not
    // the function's frame. Top-level variables are therefore reached as globals there.
    const auto& blocks = fs_ ? fs_->blocks : top_;
    // Innermost block first, so that a shadowing name wins. On a miss slot is left untouched.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
      auto f = it->find(name);
      if (f != it->end()) {
        slot = f->second;
        return true;
      }
    }
    return false;
  }
  VarRef resolve(const std::string& name) {
    VarRef r;
    if (findLocal(name, r.slot)) return r;
    // An unknown name is no parse error: it becomes a global slot, which may be set later or from
    // elsewhere in the script.
    r.global = true;
    r.slot = mod_.globalSlot(name);
    return r;
  }

  // ---- top level ----
  void parseFunction() {
    Token at = cur_;
    if (fs_) fail("functions are declared at top level");
    advance();
    std::string name = ident("a function name");
    if (mod_.funcs.count(name)) failAt(at, "function '" + name + "' is already defined");
    auto f = std::make_unique<FuncDef>();
    f->name = name;
    f->module = &mod_;
    f->line = at.line;
    // Lives on this call's stack while fs_ points at it, so fs_ must be cleared before returning.
    // A non-null fs_ is also what makes declare() and findLocal() work on a frame instead of on
    // globals.
    FuncScope scope;
    // This block holds the parameters, and block() opens another for the body. A var in the body
    // may thus reuse a parameter's name and gets its own slot.
    scope.blocks.emplace_back();
    fs_ = &scope;
    expect(Tok::LParen, "'('");
    if (cur_.kind != Tok::RParen) {
      do {
        Token p = cur_;
        // Parameters are declared before anything else, so they take slots 0 to nparams - 1 in
        // order. A repeated parameter name is refused by declare().
        declare(ident("a parameter name"), p);
        f->nparams++;
      } while (accept(Tok::Comma));
    }
    expect(Tok::RParen, "')'");
    mod_.funcs[name] = f.get();  // visible to its own body
    f->body = block();
    // Must follow the body, since max grows as its blocks declare variables.
    f->nslots = scope.max;
    fs_ = nullptr;
    // Ownership passes to the module. The raw pointer in funcs stays valid because moving the
    // unique_ptr does not move the FuncDef.
    mod_.funcStore.push_back(std::move(f));
  }

  void parseImport() {
    Token at = cur_;
    advance();
    std::string name = ident("a plug-in name");
    std::string why;
    // Loading happens before the semicolon is checked, and a parse error further on does not undo
    // it.
    if (!loadPlugin(name, mod_.dir, mod_.vetting, why)) failAt(at, "cannot load plug-in '" + name + "': " + why);
    expect(Tok::Semi, "';'");
  }

  // ---- statements ----
  StmtP block() {
    Nest n(*this);
    int line = cur_.line;
    expect(Tok::LBrace, "'{'");
    int saved = fs_ ? fs_->next : 0;
    openBlock();
    auto b = std::make_unique<Block>();
    b->line = line;
    while (cur_.kind != Tok::RBrace) {
      // These three tokens are caught here because statement() would take them for the start of an
      // expression and give a less helpful message.
      if (cur_.kind == Tok::End) fail("expected '}' but found end of file");
      if (cur_.kind == Tok::Function) fail("functions are declared at top level");
      if (cur_.kind == Tok::Import) fail("import is written at top level");
      b->body.push_back(statement());
    }
    advance();
    closeBlock(saved);
    // Scopes are settled while parsing: a block of one statement runs as that statement.
    if (b->body.size() == 1) return std::move(b->body[0]);
    return b;
  }

  StmtP statement() {
    Nest n(*this);
    int line = cur_.line;
    StmtP s;
    switch (cur_.kind) {
      // A brace at the start of a statement opens a block, so a map literal cannot begin one.
      case Tok::LBrace: return block();  // keeps the line of its own statement
      case Tok::Var: s = varDecl(); expect(Tok::Semi, "';'"); break;
      case Tok::If: s = ifStmt(); break;
      case Tok::While: s = whileStmt(); break;
      case Tok::For: s = forStmt(); break;
      case Tok::Break:
      case Tok::Continue: {
        // loops_ is above zero only while a loop body is being parsed.
        if (!loops_) fail(std::string(cur_.kind == Tok::Break ? "break" : "continue") + " outside a loop");
        if (cur_.kind == Tok::Break) s = std::make_unique<BreakStmt>();
        else s = std::make_unique<ContinueStmt>();
        advance();
        expect(Tok::Semi, "';'");
        break;
      }
      case Tok::Return: {
        advance();
        auto r = std::make_unique<ReturnStmt>();
        // A bare return leaves e null. Nothing here requires a function, so return is accepted in
        // top-level code too.
        if (cur_.kind != Tok::Semi) r->e = expression();
        expect(Tok::Semi, "';'");
        s = std::move(r);
        break;
      }
      case Tok::Semi: advance(); s = std::make_unique<Block>(); break;
      default: s = simple(); expect(Tok::Semi, "';'"); break;
    }
    s->line = line;
    return s;
  }

  StmtP varDecl() {
    advance();
    return varList();
  }

  // name [= value], ... after "var".
  StmtP varList() {
    auto group = std::make_unique<Block>();
    do {
      // Kept because ident() moves on, and errors and the node's line should refer to the name.
      Token at = cur_;
      std::string name = ident("a variable name");
      ExprP init;
      if (accept(Tok::Assign)) init = expression();  // before declaring: var x = x + 1 reads the outer x
      else init = constant(Value(), at.line);
      group->body.push_back(makeAssignVar(declare(name, at), false, BinOp::Add, std::move(init), at.line));
    } while (accept(Tok::Comma));
    if (group->body.size() == 1) return std::move(group->body[0]);
    // The group is a Block node without a scope of its own: its names were declared in the block
    // around the var.
    return group;
  }

  // An else-if chain is a list of branches, not nesting: it may be as
  // long as a script likes.
  StmtP ifStmt() {
    auto s = std::make_unique<IfStmt>();
    for (;;) {
      // At the top of each round cur_ is an if, so each branch records its own line. "if (a) x();
      // else if (b) y(); else z();" makes two branches and one otherwise.
      int line = cur_.line;
      advance();
      expect(Tok::LParen, "'('");
      ExprP cond = expression();
      expect(Tok::RParen, "')'");
      s->branches.push_back({line, std::move(cond), scoped()});
      if (!accept(Tok::Else)) break;
      if (cur_.kind != Tok::If) {
        s->otherwise = scoped();
        break;
      }
    }
    return s;
  }

  // A statement that is a body of if/while/for gets a scope of its own.
  StmtP scoped() {
    int saved = fs_ ? fs_->next : 0;
    // Even a body without braces gets a scope, so in "if (a) var x = 1;" the name x ends with the
    // body.
    openBlock();
    StmtP s = statement();
    closeBlock(saved);
    return s;
  }

  StmtP loopBody() {
    // A counter and not a flag, so that leaving an inner loop does not forbid break in the rest of
    // the outer one.
    loops_++;
    StmtP s = scoped();
    loops_--;
    return s;
  }

  StmtP whileStmt() {
    advance();
    auto s = std::make_unique<WhileStmt>();
    expect(Tok::LParen, "'('");
    s->cond = expression();
    expect(Tok::RParen, "')'");
    s->body = loopBody();
    return s;
  }

  StmtP forStmt() {
    int line = cur_.line;
    advance();
    expect(Tok::LParen, "'('");
    int saved = fs_ ? fs_->next : 0;
    // The header has a scope around the body's, so its variables end with the loop, and the body
    // may declare the same name again in an inner block.
    openBlock();
    bool isVar = accept(Tok::Var);
    // Decided by the token after the first name, which is why the parser keeps peek_. "i in" and
    // "k, v in" go to forInRest(), while "i = 0, n = 5;" shows '=' after i and goes to forCRest().
    // A first name directly followed by a comma is taken for a key.
    bool forIn = cur_.kind == Tok::Ident && (peek_.kind == Tok::In || peek_.kind == Tok::Comma);
    StmtP out;
    if (forIn) out = forInRest(isVar);
    else if (isVar) out = forCRest(varList());
    else out = forCRest(cur_.kind == Tok::Semi ? nullptr : simple());
    out->line = line;
    closeBlock(saved);
    return out;
  }

  // for ([var] v in seq) / for ([var] k, v in seq), after the "var".
  StmtP forInRest(bool isVar) {
    auto s = std::make_unique<ForInStmt>();
    Token first = cur_;
    std::string a = ident("a variable name");
    std::string b;
    Token second = first;
    if (accept(Tok::Comma)) {
      second = cur_;
      b = ident("a variable name");
    }
    expect(Tok::In, "'in'");
    // Parsed before the names are bound, so in "for (var x in x)" the sequence is the outer x.
    s->seq = expression();
    expect(Tok::RParen, "')'");
    // With var the names are new variables of the loop's scope. Without it they are existing
    // locals or globals, which keep their last value after the loop.
    auto bind = [&](const std::string& n, const Token& at) { return isVar ? declare(n, at) : resolveAssignable(n, at); };
    // A single name receives the value, not the key.
    if (b.empty()) {
      s->val = bind(a, first);
    } else {
      s->hasKey = true;
      s->key = bind(a, first);
      s->val = bind(b, second);
    }
    s->body = loopBody();
    return s;
  }

  StmtP forCRest(StmtP init) {
    auto s = std::make_unique<ForStmt>();
    s->init = std::move(init);
    expect(Tok::Semi, "';'");
    // An empty condition or step stays null in the node.
    if (cur_.kind != Tok::Semi) s->cond = expression();
    expect(Tok::Semi, "';'");
    if (cur_.kind != Tok::RParen) s->step = simple();
    expect(Tok::RParen, "')'");
    s->body = loopBody();
    return makeFor(std::move(s));
  }

  // Serves for-in names, which are read as bare identifiers. An ordinary "PI = 3" is stopped
  // elsewhere: primary() has already turned PI into a ConstExpr, which assignment() rejects.
  VarRef resolveAssignable(const std::string& name, const Token& at) {
    Value dummy;
    if (constantValue(name, dummy)) failAt(at, "'" + name + "' is a constant");
    return resolve(name);
  }

  // An expression statement, an assignment or an increment.
  StmtP simple() {
    Token at = cur_;
    // The target is read as a full expression before it is known whether an assignment follows. "a
    // + b = c" therefore gets past this point and is refused in assignment().
    ExprP target = expression();
    Tok k = cur_.kind;
    bool compound = true;
    BinOp op = BinOp::Add;
    ExprP rhs;
    switch (k) {
      case Tok::Assign: compound = false; break;
      case Tok::PlusAssign: op = BinOp::Add; break;
      case Tok::MinusAssign: op = BinOp::Sub; break;
      case Tok::StarAssign: op = BinOp::Mul; break;
      case Tok::SlashAssign: op = BinOp::Div; break;
      case Tok::SlashSlashAssign: op = BinOp::IDiv; break;
      case Tok::PercentAssign: op = BinOp::Mod; break;
      case Tok::PlusPlus:
      case Tok::MinusMinus:
        // x++ is built as x += 1, and x-- as x -= 1. They exist only as statements, since no
        // expression level accepts these tokens.
        op = k == Tok::PlusPlus ? BinOp::Add : BinOp::Sub;
        rhs = constant(Value::integer(1), at.line);
        break;
      default: {
        auto s = std::make_unique<ExprStmt>();
        s->e = std::move(target);
        return s;
      }
    }
    advance();
    // The right side is an expression, where '=' has no place, so "a = b = 1" stops at the second
    // '='.
    if (!rhs) rhs = expression();
    return assignment(std::move(target), at, compound, op, std::move(rhs));
  }

  StmtP assignVar(VarRef v, const Token& at, bool compound, BinOp op, ExprP rhs) {
    if (!compound) {
      // For x = x + y, takeAddend() hands over the part being added and the statement becomes a
      // self-add. On null, rhs is used whole by the ordinary assignment below, so it must not have
      // been taken apart.
      if (ExprP addend = rhs->takeAddend(v)) return makeSelfAdd(v, std::move(addend), at.line);
    }
    return makeAssignVar(v, compound, op, std::move(rhs), at.line);
  }

  StmtP assignment(ExprP target, const Token& at, bool compound, BinOp op, ExprP rhs) {
    // The node type that primary() or postfix() produced decides the kind of assignment. The
    // target's parts are moved into the new node and its shell is dropped.
    if (auto* l = dynamic_cast<LocalExpr*>(target.get())) {
      VarRef v;
      v.slot = l->slot;
      return assignVar(v, at, compound, op, std::move(rhs));
    }
    if (auto* g = dynamic_cast<GlobalExpr*>(target.get())) {
      VarRef v;
      v.global = true;
      v.slot = g->slot;
      return assignVar(v, at, compound, op, std::move(rhs));
    }
    if (auto* ix = dynamic_cast<IndexExpr*>(target.get())) {
      auto a = std::make_unique<AssignIndex>();
      a->obj = std::move(ix->obj);
      a->subs = std::move(ix->subs);
      // The slot pair found in postfix() is carried over, so a[i] = v keeps the same shortcut as
      // reading a[i].
      a->objSlot = ix->objSlot;
      a->keySlot = ix->keySlot;
      a->compound = compound;
      a->op = op;
      a->rhs = std::move(rhs);
      return a;
    }
    if (auto* m = dynamic_cast<MemberExpr*>(target.get())) {
      auto a = std::make_unique<AssignMember>();
      a->obj = std::move(m->obj);
      a->name = m->name;
      a->compound = compound;
      a->op = op;
      a->rhs = std::move(rhs);
      return a;
    }
    // Reached by calls, literals, constants and operator results, such as f() = 1. The position is
    // where the target starts.
    failAt(at, "cannot assign to this expression");
  }

  // ---- expressions ----
  static ExprP constant(Value v, int line) {
    auto c = std::make_unique<ConstExpr>();
    c->v = std::move(v);
    c->line = line;
    return c;
  }

  ExprP expression() {
    Nest n(*this);
    int line = cur_.line;
    ExprP e = orExpr();
    if (!accept(Tok::Question)) return e;
    auto c = std::make_unique<CondExpr>();
    c->line = line;
    c->cond = std::move(e);
    c->a = expression();
    expect(Tok::Colon, "':'");
    // The else part is a full expression again, so a ? b : c ? d : e groups as a ? b : (c ? d :
    // e).
    c->b = expression();
    above(*c, c->cond.get());
    above(*c, c->a.get());
    above(*c, c->b.get());
    return c;
  }

  ExprP orExpr() {
    ExprP e = andExpr();
    // The loop groups to the left: a || b || c becomes (a || b) || c, one level taller per
    // operator. Because operands come from andExpr(), a || b && c keeps b && c together.
    while (cur_.kind == Tok::OrOr) {
      int line = cur_.line;
      advance();
      auto o = std::make_unique<OrExpr>();
      o->line = line;
      o->l = std::move(e);
      o->r = andExpr();
      above(*o, o->l.get());
      above(*o, o->r.get());
      e = std::move(o);
    }
    return e;
  }

  ExprP andExpr() {
    ExprP e = equality();
    while (cur_.kind == Tok::AndAnd) {
      int line = cur_.line;
      advance();
      auto a = std::make_unique<AndExpr>();
      a->line = line;
      a->l = std::move(e);
      a->r = equality();
      above(*a, a->l.get());
      above(*a, a->r.get());
      e = std::move(a);
    }
    return e;
  }

  template <class Next>
  ExprP binaryLevel(Next next, std::initializer_list<std::pair<Tok, BinOp>> ops) {
    ExprP e = (this->*next)();
    for (;;) {
      bool found = false;
      // Tries the level's operators against the current token. After a match the outer loop starts
      // over with the longer e, and when none matches e is complete. a - b + c thus becomes (a -
      // b) + c.
      for (auto [tok, op] : ops) {
        if (cur_.kind != tok) continue;
        int line = cur_.line;
        advance();
        ExprP r = (this->*next)();
        // Read before makeBinary(), because both operands are moved into it. Operands of heights 4
        // and 2 give 5.
        int depth = 1 + (e->depth > r->depth ? e->depth : r->depth);
        e = makeBinary(op, std::move(e), std::move(r), line);
        setDepth(*e, depth);
        found = true;
        break;
      }
      if (!found) return e;
    }
  }

  // Each level names the next tighter one as its operand parser: equality, relational, additive,
  // multiplicative, unary. Comparisons chain like the rest, so a < b < c means (a < b) < c.
  ExprP equality() { return binaryLevel(&Parser::relational, {{Tok::Eq, BinOp::Eq}, {Tok::Ne, BinOp::Ne}}); }
  ExprP relational() {
    return binaryLevel(&Parser::additive, {{Tok::Lt, BinOp::Lt}, {Tok::Le, BinOp::Le}, {Tok::Gt, BinOp::Gt}, {Tok::Ge, BinOp::Ge}});
  }
  ExprP additive() { return binaryLevel(&Parser::multiplicative, {{Tok::Plus, BinOp::Add}, {Tok::Minus, BinOp::Sub}}); }
  ExprP multiplicative() {
    return binaryLevel(&Parser::unary, {{Tok::Star, BinOp::Mul}, {Tok::Slash, BinOp::Div}, {Tok::SlashSlash, BinOp::IDiv}, {Tok::Percent, BinOp::Mod}});
  }

  ExprP unary() {
    // A run of minus or '!' signs recurses here without passing through expression(), so it needs
    // its own guard.
    Nest n(*this);
    int line = cur_.line;
    if (accept(Tok::Minus)) {
      ExprP e = unary();
      if (auto* c = dynamic_cast<ConstExpr*>(e.get())) {
        // Folds a negated number into a constant. Subtracting as unsigned avoids signed overflow:
        // 5 gives 2^64 - 5, which converts back to -5, and the smallest int64 maps to itself.
        if (c->v.t == Type::Int) return constant(Value::integer(int64_t(0 - uint64_t(c->v.i))), line);
        if (c->v.t == Type::Real) return constant(Value::real(-c->v.d), line);
      }
      auto neg = std::make_unique<NegExpr>();
      neg->line = line;
      neg->e = std::move(e);
      above(*neg, neg->e.get());
      return neg;
    }
    if (accept(Tok::Bang)) {
      auto no = std::make_unique<NotExpr>();
      no->line = line;
      no->e = unary();
      above(*no, no->e.get());
      return no;
    }
    return postfix();
  }

  std::vector<ExprP> arguments() {
    std::vector<ExprP> args;
    expect(Tok::LParen, "'('");
    if (cur_.kind != Tok::RParen) {
      // No trailing comma here, unlike in array and map literals: after a comma another expression
      // must follow.
      do args.push_back(expression());
      while (accept(Tok::Comma));
    }
    expect(Tok::RParen, "')'");
    return args;
  }

  ExprP postfix() {
    // Each suffix wraps what was read so far, so a.b[0] is an index into the member b of a. Signs
    // are applied outside in unary(), which makes -a.b mean -(a.b).
    ExprP e = primary();
    for (;;) {
      int line = cur_.line;
      if (accept(Tok::LBracket)) {
        auto ix = std::make_unique<IndexExpr>();
        ix->line = line;
        ix->obj = std::move(e);
        // a[i, j] is one IndexExpr with two subscripts, while a[i][j] is two nested ones.
        do ix->subs.push_back(expression());
        while (accept(Tok::Comma));
        expect(Tok::RBracket, "']'");
        above(*ix, ix->obj.get());
        for (auto& sub : ix->subs) above(*ix, sub.get());
        auto* lo = dynamic_cast<LocalExpr*>(ix->obj.get());
        auto* lk = ix->subs.size() == 1 ? dynamic_cast<LocalExpr*>(ix->subs[0].get()) : nullptr;
        // Slots are noted just when the object and a single subscript are both plain locals, as in
        // a[i]. obj and subs are filled in either way.
        if (lo && lk) {
          ix->objSlot = lo->slot;
          ix->keySlot = lk->slot;
        }
        e = std::move(ix);
      } else if (accept(Tok::Dot)) {
        std::string name = memberName();
        if (cur_.kind == Tok::LParen) {
          auto m = std::make_unique<MethodExpr>();
          m->line = line;
          m->obj = std::move(e);
          m->name = name;
          m->args = arguments();
          above(*m, m->obj.get());
          for (auto& arg : m->args) above(*m, arg.get());
          e = std::move(m);
        } else {
          auto m = std::make_unique<MemberExpr>();
          m->line = line;
          m->obj = std::move(e);
          m->name = strValue(name);
          above(*m, m->obj.get());
          e = std::move(m);
        }
      } else {
        return e;
      }
    }
  }

  // After ".", keywords are plain names too (obj.in, obj.for).
  std::string memberName() {
    // Relies on the keyword tokens standing together in Tok, from Var to False.
    if (cur_.kind == Tok::Ident || (cur_.kind >= Tok::Var && cur_.kind <= Tok::False)) {
      std::string s = cur_.kind == Tok::Ident ? cur_.text : keywordText(cur_.kind);
      advance();
      return s;
    }
    fail("expected a member name but found " + describe(cur_));
  }
  static std::string keywordText(Tok t) {
    static const char* const words[] = {"var", "function", "if", "else", "while", "for", "in",
                                        "break", "continue", "return", "import", "null", "true", "false"};
    // The table must follow the order of the keyword tokens in Tok: Tok::Var gives index 0, and
    // Tok::In has to be six places after it to give "in". A keyword added there needs its word at
    // the same place here.
    return words[int(t) - int(Tok::Var)];
  }

  ExprP primary() {
    int line = cur_.line;
    switch (cur_.kind) {
      case Tok::Int: { Value v = Value::integer(cur_.i); advance(); return constant(v, line); }
      case Tok::Real: { Value v = Value::real(cur_.d); advance(); return constant(v, line); }
      case Tok::String: { Value v = strValue(cur_.text); advance(); return constant(v, line); }
      case Tok::Null: advance(); return constant(Value(), line);
      // true and false are the integers 1 and 0 from here on.
      case Tok::True: advance(); return constant(Value::integer(1), line);
      case Tok::False: advance(); return constant(Value::integer(0), line);
      case Tok::LParen: {
        advance();
        // Parentheses leave no node behind, so (x) = 1 assigns to x like x = 1.
        ExprP e = expression();
        expect(Tok::RParen, "')'");
        return e;
      }
      case Tok::LBracket: {
        advance();
        auto a = std::make_unique<ArrayLit>();
        a->line = line;
        if (cur_.kind != Tok::RBracket) {
          do {
            if (cur_.kind == Tok::RBracket) break;  // a trailing comma
            a->items.push_back(expression());
            above(*a, a->items.back().get());
          } while (accept(Tok::Comma));
        }
        expect(Tok::RBracket, "']'");
        return a;
      }
      case Tok::LBrace: return mapLiteral();
      case Tok::Ident: {
        std::string name = cur_.text;
        advance();
        // Tested before the variable lookup, so a name followed by '(' is a call by name even if a
        // local has the same name.
        if (cur_.kind == Tok::LParen) {
          auto call = std::make_unique<CallExpr>();
          call->line = line;
          call->name = name;
          call->args = arguments();
          for (auto& arg : call->args) above(*call, arg.get());
          // Noted for parseAll(), which fills in fn once all functions are known.
          calls_.push_back(call.get());
          return call;
        }
        Value k;
        int slot;
        if (findLocal(name, slot)) {
          auto l = std::make_unique<LocalExpr>();
          l->line = line;
          l->slot = slot;
          return l;
        }
        if (constantValue(name, k)) return constant(k, line);
        auto g = std::make_unique<GlobalExpr>();
        g->line = line;
        // Reached in a function for top-level variables and anywhere for names not declared in an
        // open block.
        g->slot = mod_.globalSlot(name);
        return g;
      }
      default: fail("expected an expression but found " + describe(cur_));
    }
  }

  ExprP mapLiteral() {
    int line = cur_.line;
    advance();
    auto m = std::make_unique<MapLit>();
    m->line = line;
    while (cur_.kind != Tok::RBrace) {
      Value key;
      // An identifier key stands for its own text, not for a variable's value: {a: 1} and {"a": 1}
      // have the same key. Keywords must be quoted here.
      if (cur_.kind == Tok::String || cur_.kind == Tok::Ident) key = strValue(cur_.text);
      else if (cur_.kind == Tok::Int) key = Value::integer(cur_.i);
      else fail("expected a key but found " + describe(cur_));
      advance();
      expect(Tok::Colon, "':'");
      m->items.emplace_back(std::move(key), expression());
      above(*m, m->items.back().second.get());
      // After a comma the loop condition is tested again, so a trailing comma before '}' is
      // accepted.
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::RBrace, "'}'");
    return m;
  }

  Module& mod_;
  Lexer lex_;
  Token cur_, peek_;
  // Null while top-level code is parsed.
  FuncScope* fs_ = nullptr;
  std::vector<std::unordered_map<std::string, int>> top_{1};  // top-level blocks
  int loops_ = 0;
  int depth_ = 0;
  std::vector<CallExpr*> calls_;
};

}  // namespace

std::unique_ptr<Module> parseModule(const std::string& path, std::string_view source, std::string& error,
                                    const PathVetting& vetting) {
  auto mod = std::make_unique<Module>();
  mod->path = path;
  // Set before parsing starts, along with dir, because parseImport() uses both.
  mod->vetting = vetting;
  size_t slash = path.rfind('/');
  // "a/b" gives "a", "b" gives ".", and "/b" gives "/", where the plain cut would leave an empty
  // string.
  mod->dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  try {
    Parser p(*mod, source);
    p.parseAll();
  } catch (const ParseError& e) {
    error = locatedMessage(path, ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": ", e.msg);
    return nullptr;
  } catch (const std::bad_alloc&) {
    // Running out of memory has no position in the script, so the message carries just the path.
    error = locatedMessage(path, ": ", "out of memory while parsing");
    return nullptr;
  }
  return mod;
}

}  // namespace kv
