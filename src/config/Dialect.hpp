// What the readers of the Lua, Lisp and XML dialects share: a position over the text with
// its line, the syntax report that ends a read, the nesting bound, and the repairs of values
// that the Rivode value readers would read wrong in these formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/SmallConf.hpp"

namespace orb::config::dialect
{

// Thrown once a syntax error is reported; the reader's entry point catches it.
struct Failure
{
};

class Cursor
{
 public:
  Cursor(std::string_view code, const char *file);

  std::string_view code;
  std::size_t pos = 0;
  std::string file;

  bool atEnd() const { return pos >= code.size(); }
  bool at(char c) const { return pos < code.size() && code[pos] == c; }
  bool ahead(std::string_view token) const { return code.substr(pos).starts_with(token); }
  bool eat(char c);
  bool eat(std::string_view token);

  // Line of the position (1 for the first), counted on from the last question.
  unsigned line();
  unsigned lineAt(std::size_t position);

  // Reports a syntax error (labels "configuration,syntax", errno 10001) and throws Failure.
  // Every format takes the file name and then the line as its last two arguments.
  [[noreturn]] void syntax(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // For errors the value readers already told on standard error.
  [[noreturn]] void quiet();

  SmallConf &child(SmallConf &scope, std::string_view name);
  SmallConf &newElement(SmallConf &array);

 private:
  std::size_t linePos = 0;
  unsigned lineCount = 1;
};

// Bounds the nesting of lists, tables and markups, over every dialect read at once (files
// that directives load inside each other included).
class Nesting
{
 public:
  explicit Nesting(Cursor &cursor);
  ~Nesting();
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;
};

// Moves the value (text, caches, expression) of from into to; from is left without value.
void moveValue(SmallConf &from, SmallConf &to);

// Deletes every element of node, last first.
void clearElements(SmallConf &node);

// The value readers keep 32 bits of an integer literal. When the written integer does not
// fit, the node becomes the real of that value (text kept as written), so that no read
// gives a truncated number.
void widenInteger(SmallConf &node);

bool runGuarded(void (*body)(void *), void *context);
void reportRead(bool ok, std::string_view code, SmallConf &root);

// Runs body with create mode on; false after a reported failure (or ENOMEM).
template <typename Body>
bool guarded(Body body)
{
  return runGuarded([](void *context) { (*static_cast<Body *>(context))(); }, &body);
}

// A whole read: guarded, then the reader's success or failure line.
template <typename Body>
bool run(std::string_view code, SmallConf &root, Body body)
{
  const bool ok = guarded(body);
  reportRead(ok, code, root);
  return ok;
}

} // namespace orb::config::dialect
