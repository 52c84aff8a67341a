// The text of a file being edited in place, with the lexical rules that finding a value's
// bytes again needs: where lines start, comments, strings and groups, and where the value of
// a node read from the file starts and ends. Rivode, INI and JSON.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/tree/SmallConf.hpp"

namespace orb::config::edit
{

inline constexpr std::size_t npos = std::string_view::npos;

inline bool nameChar(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Source
{
 public:
  Source(std::string_view code, int format) : code(code), format(format)
  {
    starts.push_back(0);
    for (std::size_t p = 0; p < code.size(); ++p)
      if (code[p] == '\n')
        starts.push_back(p + 1);
  }

  std::string_view code;
  int format;

  std::size_t lineStart(unsigned line) const
  {
    if (line == 0)
      return 0;
    return line - 1 < starts.size() ? starts[line - 1] : code.size();
  }
  // The line the position is on, from 1.
  unsigned lineOf(std::size_t pos) const
  {
    return static_cast<unsigned>(std::upper_bound(starts.begin(), starts.end(), pos) -
                                 starts.begin());
  }

  bool commentAt(std::size_t p) const
  {
    if (p >= code.size())
      return false;
    if (format == BC_DABSIC)
      return code[p] == '\'' || code.substr(p).starts_with("[*");
    if (format == BC_INI)
      return code[p] == '#';
    return false;
  }

  std::size_t lineEnd(std::size_t p) const
  {
    const std::size_t end = code.find('\n', p);
    return end == npos ? code.size() : end;
  }

  std::size_t skipInline(std::size_t p) const
  {
    while (p < code.size() && (code[p] == ' ' || code[p] == '\t'))
      ++p;
    return p;
  }

  // Blanks, line breaks and comments.
  std::size_t skipAll(std::size_t p) const
  {
    for (;;)
    {
      while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p])))
        ++p;
      if (!commentAt(p))
        return p;
      if (code.substr(p).starts_with("[*"))
      {
        const std::size_t end = code.find("*]", p + 2);
        p = end == npos ? code.size() : end + 2;
      }
      else
      {
        p = lineEnd(p);
      }
    }
  }

  std::size_t stringEnd(std::size_t p) const
  {
    for (++p; p < code.size() && code[p] != '"'; ++p)
      if (code[p] == '\\')
        ++p;
    return std::min(p + 1, code.size());
  }

  std::size_t groupEnd(std::size_t p) const
  {
    unsigned depth = 0;
    for (; p < code.size(); ++p)
    {
      const char c = code[p];
      if (c == '"')
        p = stringEnd(p) - 1;
      else if (c == '[' || c == '{' || c == '(')
        ++depth;
      else if ((c == ']' || c == '}' || c == ')') && --depth == 0)
        return p + 1;
    }
    return code.size();
  }

  // The end of the value that starts at p; a bare value ends at a blank when tight.
  std::size_t valueEnd(std::size_t p, bool tight) const
  {
    if (p >= code.size())
      return p;
    if (code[p] == '"')
      return stringEnd(p);
    if (code[p] == '{' || (code[p] == '[' && format == BC_JSON))
      return groupEnd(p);
    std::size_t e = p;
    while (e < code.size() && !std::strchr(",\n\r]})", code[e]) && !commentAt(e) &&
           !(tight && (code[e] == ' ' || code[e] == '\t')))
    {
      if (code[e] == '"')
        e = stringEnd(e) - 1;
      else if (code[e] == '(' || code[e] == '[')
        e = groupEnd(e) - 1;
      ++e;
    }
    while (e > p && (code[e - 1] == ' ' || code[e - 1] == '\t'))
      --e;
    return e;
  }

  // Where the value of a named node written at or after from starts: after "=" or ":", or
  // after the name of a scope header.
  std::size_t afterKey(const std::string &name, std::size_t from) const
  {
    if (name.empty())
      return npos;
    const std::string wanted = format == BC_JSON ? "\"" + name + "\"" : name;
    for (std::size_t p = code.find(wanted, from); p != npos; p = code.find(wanted, p + 1))
    {
      const std::size_t after = p + wanted.size();
      if (format != BC_JSON &&
          ((p > 0 && nameChar(code[p - 1])) || (after < code.size() && nameChar(code[after]))))
        continue;
      if (format != BC_JSON && p > 0 && code[p - 1] == '[')
        return after;
      const std::size_t q = format == BC_JSON ? skipAll(after) : skipInline(after);
      const char separator = format == BC_JSON ? ':' : '=';
      if (q < code.size() && code[q] == separator && !(q + 1 < code.size() && code[q + 1] == '='))
        return q + 1;
    }
    return npos;
  }

  // Where the value of node starts in the text, npos when it cannot be told.
  std::size_t valueStart(const SmallConf &node, unsigned depth = 0) const
  {
    if (node.parent == nullptr)
      return 0;
    if (depth > kMaxDepth)
      return npos;
    const SmallConf &parent = *node.parent;
    if (!node.named)
    {
      const auto found = std::find(parent.elements().begin(), parent.elements().end(), &node);
      if (found == parent.elements().end())
        return npos;
      const std::size_t index = static_cast<std::size_t>(found - parent.elements().begin());
      std::size_t p = valueStart(parent, depth + 1);
      if (p == npos)
        return npos;
      p = skipAll(p);
      if (format == BC_JSON && p < code.size() && code[p] == '[')
        ++p;
      else if (format == BC_DABSIC &&
               (code.substr(p).starts_with("[Data") || code.substr(p).starts_with("[Array")))
        p = code.find_first_of(" \t\r\n", p);
      for (std::size_t k = 0; p != npos; ++k)
      {
        p = skipAll(p);
        if (k == index)
          return p;
        p = skipAll(valueEnd(p, false));
        if (p >= code.size() || code[p] != ',')
          return npos;
        ++p;
      }
      return npos;
    }
    if (format == BC_JSON)
      return member(node, depth);
    std::size_t from = lineStart(node.line);
    if (parent.parent != nullptr && parent.line <= node.line)
      if (const std::size_t floor = valueStart(parent, depth + 1); floor != npos)
        from = std::max(from, floor);
    return afterKey(node.name.str(), from);
  }

 private:
  // A JSON member, found by walking the members of its object: a name may come again inside
  // a nested object on the same line, and of a name written twice the later one counts.
  std::size_t member(const SmallConf &node, unsigned depth) const
  {
    std::size_t p = valueStart(*node.parent, depth + 1);
    if (p == npos)
      return npos;
    p = skipAll(p);
    if (p >= code.size() || code[p] != '{')
      return npos;
    std::size_t found = npos;
    for (++p;;)
    {
      p = skipAll(p);
      if (p >= code.size() || code[p] != '"')
        return found;
      const std::size_t keyEnd = stringEnd(p);
      const bool named = code.substr(p + 1, keyEnd - p - 2) == node.name;
      p = skipAll(keyEnd);
      if (p < code.size() && code[p] == ':')
      {
        p = skipAll(p + 1);
        if (named)
          found = p;
        p = skipAll(valueEnd(p, false));
      }
      if (p >= code.size() || code[p] != ',')
        return found;
      ++p;
    }
  }

  std::vector<std::size_t> starts;
};

} // namespace orb::config::edit
