// Splits script text into tokens, with line and column for messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

enum class Tok {
  End, Ident, Int, Real, String,
  // keywords
  Var, Function, If, Else, While, For, In, Break, Continue, Return, Import, Null, True, False,
  // punctuation
  LParen, RParen, LBracket, RBracket, LBrace, RBrace, Comma, Semi, Dot, Colon, Question,
  Plus, Minus, Star, Slash, SlashSlash, Percent, Bang,
  Eq, Ne, Lt, Le, Gt, Ge, AndAnd, OrOr,
  Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, SlashSlashAssign, PercentAssign,
  PlusPlus, MinusMinus,
};

struct Token {
  Tok kind = Tok::End;
  int line = 1;
  int col = 1;
  std::string text;  // identifiers and decoded strings
  int64_t i = 0;
  double d = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {
    // Editors on Windows often start UTF-8 files with a byte-order mark.
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = lineStart_ = 3;
  }
  // Reads the next token; on a lexical error returns false with a message.
  bool next(Token& out, std::string& error);
  // Where the last error's token or comment began.
  int errorLine() const { return errLine_; }
  int errorCol() const { return errCol_; }

 private:
  bool skipSpace(std::string& error);
  bool number(Token& t, std::string& error);
  bool string(Token& t, char quote, std::string& error);

  std::string_view src_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
  int errLine_ = 1, errCol_ = 1;
  int col() const { return int(pos_ - lineStart_) + 1; }
  void markError() { errLine_ = line_; errCol_ = col(); }
};

const char* tokName(Tok t);

}  // namespace kv
