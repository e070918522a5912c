/*
 * Turns script text into tokens, one for each successful call to next. Each call first skips
 * blanks and comments, then picks a reader by the next byte: names and keywords, numbers, strings
 * or punctuation. These all move one shared byte position forward, while the line count and line
 * start change only when blanks or comments are skipped. A failure returns false with a message,
 * and its place comes from the mark left by the last markError.
 */
#include "lexer.h"

#include "value.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

struct Keyword {
  std::string_view text;
  Tok tok;
};
// Searched in order by next, but only for words that pass its length and first-letter test, so a
// new keyword must fit that test too.
const Keyword kKeywords[] = {
    {"var", Tok::Var},     {"function", Tok::Function}, {"if", Tok::If},         {"else", Tok::Else},
    {"while", Tok::While}, {"for", Tok::For},           {"in", Tok::In},         {"break", Tok::Break},
    {"continue", Tok::Continue}, {"return", Tok::Return}, {"import", Tok::Import}, {"null", Tok::Null},
    {"true", Tok::True},   {"false", Tok::False},
};

// Plain ASCII ranges, so the locale has no say and bytes of 0x80 and up never belong to a name.
bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
// Gives -1 for a byte that is no hex digit, which callers use as the end of the digits or as an
// error.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Wording for messages. Kinds not listed, such as Tok::While or Tok::Plus, come out as "a symbol".
const char* tokName(Tok t) {
  switch (t) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "a name";
    case Tok::Int: case Tok::Real: return "a number";
    case Tok::String: return "a string";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::LBrace: return "'{'";
    case Tok::RBrace: return "'}'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Colon: return "':'";
    case Tok::In: return "'in'";
    case Tok::Assign: return "'='";
    default: return "a symbol";
  }
}

// Returns true at the end of the text as well as at the first byte of a token; only an unclosed
// block comment makes it fail.
bool Lexer::skipSpace(std::string& error) {
  for (;;) {
    if (pos_ >= src_.size()) return true;
    char c = src_[pos_];
    if (c == '\n') {
      pos_++;
      line_++;
      lineStart_ = pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      pos_++;
    } else if (c == '#') {
      // "#" comments: "//" is floor division.
      while (pos_ < src_.size() && src_[pos_] != '\n') pos_++;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      // Marks the opening of the comment before moving on, so an unclosed one is reported where it
      // began and not at the end of the text.
      markError();
      pos_ += 2;
      for (;;) {
        if (pos_ + 1 >= src_.size()) {
          error = "unterminated comment";
          return false;
        }
        if (src_[pos_] == '*' && src_[pos_ + 1] == '/') {
          pos_ += 2;
          break;
        }
        if (src_[pos_] == '\n') {
          // The newline itself is passed further down, hence the line start one past the current
          // position.
          line_++;
          lineStart_ = pos_ + 1;
        }
        pos_++;
      }
    } else {
      return true;
    }
  }
}

// Expects the position to be on a digit. A sign is never part of the number: "-5" is a minus token
// and then 5.
bool Lexer::number(Token& t, std::string& error) {
  size_t start = pos_;
  if (src_[pos_] == '0' && pos_ + 1 < src_.size() && (src_[pos_ + 1] == 'x' || src_[pos_ + 1] == 'X')) {
    pos_ += 2;
    uint64_t v = 0;
    size_t digits = 0;
    while (pos_ < src_.size() && hexDigit(src_[pos_]) >= 0) {
      // If any of the top four bits is set, another digit would push it out. Leading zeros
      // therefore cost nothing, and 16 significant digits are the most that fit.
      if (v >> 60) {
        error = "hexadecimal number too large";
        return false;
      }
      v = v * 16 + uint64_t(hexDigit(src_[pos_++]));
      digits++;
    }
    if (!digits) {
      error = "bad hexadecimal number";
      return false;
    }
    t.kind = Tok::Int;
    // Keeps the bit pattern, so 0xFFFFFFFFFFFFFFFF becomes -1.
    t.i = int64_t(v);
    return true;
  }
  bool real = false;
  while (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') pos_++;
  // A point counts only with a digit after it; otherwise "1.x" gives the integer 1 and leaves the
  // point as a Dot token.
  if (pos_ < src_.size() && src_[pos_] == '.' && pos_ + 1 < src_.size() && src_[pos_ + 1] >= '0' &&
      src_[pos_ + 1] <= '9') {
    real = true;
    pos_++;
    while (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') pos_++;
  }
  if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
    size_t save = pos_++;
    if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) pos_++;
    if (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') {
      real = true;
      while (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') pos_++;
    } else {
      // No digits follow the exponent, so go back to the "e", which the next test then rejects:
      // "1e+" is a bad number.
      pos_ = save;
    }
  }
  if (pos_ < src_.size() && identChar(src_[pos_])) {
    error = "bad number";
    return false;
  }
  std::string_view text = src_.substr(start, pos_ - start);
  if (!real) {
    int64_t v;
    // Fails when the value is past int64_t, and the literal then becomes a real:
    // 9223372036854775807 stays an integer, 9223372036854775808 does not.
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (r.ec == std::errc()) {
      t.kind = Tok::Int;
      t.i = v;
      return true;
    }
  }
  // Digits as written, whatever the process's locale says a decimal point is.
  t.kind = Tok::Real;
  readReal(text, t.d);
  return true;
}

// Starts on the opening quote. The other kind of quote is ordinary text inside, and since a raw
// newline ends the string with an error, no line counting is needed here.
bool Lexer::string(Token& t, char quote, std::string& error) {
  pos_++;
  std::string out;
  for (;;) {
    if (pos_ >= src_.size() || src_[pos_] == '\n') {
      error = "unterminated string";
      return false;
    }
    char c = src_[pos_++];
    if (c == quote) break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos_ >= src_.size()) {
      error = "unterminated string";
      return false;
    }
    char e = src_[pos_++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      // Takes just one digit: "\012" is a zero byte followed by the text 12.
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case '\'': out += '\''; break;
      case 'x': {
        // Exactly two digits are needed, both checked before either is consumed: \x41 gives 4 * 16
        // + 1 = 65, the letter A.
        int h1 = pos_ < src_.size() ? hexDigit(src_[pos_]) : -1;
        int h2 = pos_ + 1 < src_.size() ? hexDigit(src_[pos_ + 1]) : -1;
        if (h1 < 0 || h2 < 0) {
          error = "bad \\x escape";
          return false;
        }
        out += char(h1 * 16 + h2);
        pos_ += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + e;
        return false;
    }
  }
  t.kind = Tok::String;
  t.text = std::move(out);
  return true;
}

bool Lexer::next(Token& t, std::string& error) {
  if (!skipSpace(error)) return false;
  // Clears what the caller's token held before, so no old text or number survives. The kind is
  // then End even if reading fails, so callers must test the result, not the kind.
  t = Token();
  t.line = line_;
  t.col = col();
  markError();
  // The position stays put here, so further calls keep returning End.
  if (pos_ >= src_.size()) {
    t.kind = Tok::End;
    return true;
  }
  char c = src_[pos_];
  if (identStart(c)) {
    size_t start = pos_;
    while (pos_ < src_.size() && identChar(src_[pos_])) pos_++;
    std::string_view word = src_.substr(start, pos_ - start);
    // A cheap filter before the scan: keywords have at most 8 letters and begin with a letter from
    // b to w.
    if (word.size() <= 8 && word[0] >= 'b' && word[0] <= 'w') {
      for (const Keyword& k : kKeywords) {
        if (word == k.text) {
          t.kind = k.tok;
          return true;
        }
      }
    }
    t.text = std::string(word);
    t.kind = Tok::Ident;
    return true;
  }
  if (c >= '0' && c <= '9') return number(t, error);
  // Must come before the switch, which would take the point as a Dot.
  if (c == '.' && pos_ + 1 < src_.size() && src_[pos_ + 1] >= '0' && src_[pos_ + 1] <= '9') {
    error = "write a leading zero: 0.5, not .5";
    return false;
  }
  if (c == '"' || c == '\'') return string(t, c, error);

  // The longest operator has to be tried first in each case below: "//=" before "//", and "+++"
  // reads as "++" then "+".
  auto two = [&](char second) { return pos_ + 1 < src_.size() && src_[pos_ + 1] == second; };
  auto take = [&](Tok k, size_t n) {
    t.kind = k;
    pos_ += n;
    return true;
  };
  switch (c) {
    case '(': return take(Tok::LParen, 1);
    case ')': return take(Tok::RParen, 1);
    case '[': return take(Tok::LBracket, 1);
    case ']': return take(Tok::RBracket, 1);
    case '{': return take(Tok::LBrace, 1);
    case '}': return take(Tok::RBrace, 1);
    case ',': return take(Tok::Comma, 1);
    case ';': return take(Tok::Semi, 1);
    case '.': return take(Tok::Dot, 1);
    case ':': return take(Tok::Colon, 1);
    case '?': return take(Tok::Question, 1);
    case '+':
      if (two('+')) return take(Tok::PlusPlus, 2);
      if (two('=')) return take(Tok::PlusAssign, 2);
      return take(Tok::Plus, 1);
    case '-':
      if (two('-')) return take(Tok::MinusMinus, 2);
      if (two('=')) return take(Tok::MinusAssign, 2);
      return take(Tok::Minus, 1);
    case '*':
      if (two('=')) return take(Tok::StarAssign, 2);
      return take(Tok::Star, 1);
    case '/':
      if (two('/')) {
        if (pos_ + 2 < src_.size() && src_[pos_ + 2] == '=') return take(Tok::SlashSlashAssign, 3);
        return take(Tok::SlashSlash, 2);
      }
      if (two('=')) return take(Tok::SlashAssign, 2);
      return take(Tok::Slash, 1);
    case '%':
      if (two('=')) return take(Tok::PercentAssign, 2);
      return take(Tok::Percent, 1);
    case '!':
      if (two('=')) return take(Tok::Ne, 2);
      return take(Tok::Bang, 1);
    case '=':
      if (two('=')) return take(Tok::Eq, 2);
      return take(Tok::Assign, 1);
    case '<':
      if (two('=')) return take(Tok::Le, 2);
      return take(Tok::Lt, 1);
    case '>':
      if (two('=')) return take(Tok::Ge, 2);
      return take(Tok::Gt, 1);
    case '&':
      if (two('&')) return take(Tok::AndAnd, 2);
      break;
    case '|':
      if (two('|')) return take(Tok::OrOr, 2);
      break;
    default: break;
  }
  // Plain char may be signed, so the casts keep high bytes positive: a UTF-8 "é" outside a string
  // is reported as byte 195, not -61.
  if (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7f) error = std::string("unexpected character '") + c + "'";
  else error = "unexpected byte " + std::to_string(int(uint8_t(c)));
  return false;
}

}  // namespace kv
