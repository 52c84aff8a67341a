// The node's value: the getters that follow links, honour bindings and compute expressions,
// the setters, and the bindings to outside variables.
#include "config/tree/SmallConf.hpp"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "config/tree/ProcessState.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

// --- reading values ---------------------------------------------------------------------

bool numberPrefix(std::string_view text, double &value)
{
  std::size_t pos = 0;
  int integer;
  if (text::readDouble(text, pos, value))
    return true;
  if (!text::readInteger(text, pos, integer, false))
    return false;
  value = integer;
  return true;
}

namespace
{

// Reads go through links, single elements and computed references, which data can chain
// into loops that links alone do not show; this bounds how deep reads may nest.
class ReadDepth
{
 public:
  bool tooDeep() const
  {
    if (!nesting.deeperThan(2 * kMaxDepth))
      return false;
    errno = kBadAddress;
    return true;
  }

 private:
  NestingScope nesting{processState().getterDepth};
};

// Computes an expression, or joins a text block, before the value is read.
bool compute(SmallConf &node, SmallConf *root, SmallConf *local, SmallConf *outer,
             SmallConf *parameters)
{
  if (!node.expression() && !node.text_block)
    return true;
  EvalContext context{root, local, outer, parameters};
  if (context.root == nullptr)
    context.root = node.root();
  if (context.local == nullptr)
    context.local = node.parent;
  if (context.outer == nullptr)
    context.outer = context.local;
  if (node.expression() && !computation.value(node, context))
    return false;
  return !node.text_block || resolveTextBlock(node, context);
}

} // namespace

bool SmallConf::GetDouble(double &out, SmallConf *root, SmallConf *local, SmallConf *outer,
                          SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (node->bindings() && node->bindings()->bound_real)
  {
    out = *node->bindings()->bound_real;
    return true;
  }
  if (!compute(*node, root, local, outer, parameters))
    return false;
  if (!node->has_value)
  {
    double value;
    if (node->elements().size() != 1)
    {
      errno = kEmptyContainer;
      return false;
    }
    if (!node->elements()[0]->GetDouble(value, root, local, outer, parameters))
      return false;
    node->real_cache = value;
    out = value;
    return true;
  }
  if (!node->real_cached)
  {
    double value;
    if (!numberPrefix(node->value_text, value))
    {
      errno = kTypeMismatch;
      return false;
    }
    node->real_cache = value;
    node->real_cached = true;
  }
  out = node->real_cache;
  return true;
}

bool SmallConf::GetInt(int &out, SmallConf *root, SmallConf *local, SmallConf *outer,
                       SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (const Bindings *bound = node->bindings())
  {
    if (bound->bound_bool || bound->bound_integer || bound->bound_char)
    {
      out = bound->bound_bool      ? (*bound->bound_bool ? 1 : 0)
            : bound->bound_integer ? *bound->bound_integer
                                   : static_cast<int>(*bound->bound_char);
      return true;
    }
  }
  double real;
  if (node->GetDouble(real, root, local, outer, parameters))
  {
    out = saturateToInt(real);
    return true;
  }
  // A value that is not a number may stand beside a single element that is. Without a
  // value, GetDouble has already gone down that element: going down again at each level
  // would make a read of nested arrays cost the square of their depth.
  int value;
  if (node->has_value && node->elements().size() == 1 &&
      node->elements()[0]->GetInt(value, root, local, outer, parameters))
  {
    node->real_cache = value;
    out = value;
    return true;
  }
  return false;
}

bool SmallConf::GetString(const char *&out, SmallConf *root, SmallConf *local, SmallConf *outer,
                          SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (node->bindings() && node->bindings()->bound_string)
  {
    if (*node->bindings()->bound_string == nullptr)
    {
      errno = kEmptyContainer;
      return false;
    }
    out = *node->bindings()->bound_string;
    return true;
  }
  if (!compute(*node, root, local, outer, parameters))
    return false;
  if (node->has_value)
  {
    out = node->value_text.c_str();
    return true;
  }
  const char *text;
  if (node->elements().size() != 1)
  {
    errno = kEmptyContainer;
    return false;
  }
  if (!node->elements()[0]->GetString(text, root, local, outer, parameters))
    return false;
  node->value_text = text;
  out = node->value_text.c_str();
  return true;
}

// --- writing values ---------------------------------------------------------------------

void SmallConf::SetInt(int value)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  // Every computed integer passes here: to_chars spells it as "%d" would, without the cost
  // of a format string.
  char text[16];
  node->value_text.assign(text, std::to_chars(text, text + sizeof(text), value).ptr);
  node->real_cache = value;
  node->real_cached = true;
  node->has_value = true;
  node->value_type = kInteger;
  if (Bindings *bound = node->bindings())
  {
    if (bound->bound_integer)
      *bound->bound_integer = value;
    if (bound->bound_char)
      *bound->bound_char = static_cast<char>(value);
    if (bound->bound_bool)
      *bound->bound_bool = value != 0;
  }
}

int SmallConf::integerCache() const
{
  return saturateToInt(real_cache);
}

std::string realValueText(double value)
{
  // As "%g" spells it. A whole number below a million (not -0) it spells as the integer,
  // which the integer conversion writes at a fraction of the cost.
  char text[32];
  if (std::abs(value) < 1e6 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
    return std::string(text, std::to_chars(text, text + sizeof(text), static_cast<int>(value)).ptr);
  return std::string(
      text, std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6).ptr);
}

void SmallConf::SetDouble(double value)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  node->value_text = realValueText(value);
  node->real_cache = value;
  node->real_cached = true;
  node->has_value = true;
  node->value_type = kReal;
  if (node->bindings() && node->bindings()->bound_real)
    *node->bindings()->bound_real = value;
}

namespace
{

// A bound string is a heap copy the caller owns; each write replaces it.
void replaceBoundString(char **variable, std::string_view text)
{
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr)
  {
    errno = ENOMEM;
    return;
  }
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  std::free(*variable);
  *variable = copy;
}

} // namespace

void SmallConf::SetString(std::string_view text, bool raw)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  node->value_text.assign(text);
  node->has_value = true;
  node->value_type = raw ? kRaw : kString;
  node->real_cached = false;
  if (node->bindings() && node->bindings()->bound_string)
    replaceBoundString(node->bindings()->bound_string, node->value_text);
}

// --- bindings ---------------------------------------------------------------------------

void SmallConf::writeBindings()
{
  Bindings *bound = bindings();
  if (bound == nullptr)
    return;
  if (bound->bound_string)
    replaceBoundString(bound->bound_string, value_text);
  if (!real_cached)
    return;
  if (bound->bound_bool)
    *bound->bound_bool = real_cache != 0;
  if (bound->bound_integer)
    *bound->bound_integer = saturateToInt(real_cache);
  if (bound->bound_real)
    *bound->bound_real = real_cache;
}

namespace
{

Bindings &bindingsOf(SmallConf &node)
{
  if (!node.bindings())
    node.setBindings(std::make_unique<Bindings>());
  return *node.bindings();
}

} // namespace

void SmallConf::Bind(int *variable)
{
  int value;
  if (GetInt(value))
    *variable = value;
  else
    SetInt(*variable);
  bindingsOf(*this).bound_integer = variable;
}

void SmallConf::Bind(char *variable)
{
  int value;
  if (GetInt(value))
    *variable = static_cast<char>(value);
  else
    SetInt(*variable);
  bindingsOf(*this).bound_char = variable;
}

void SmallConf::Bind(bool *variable)
{
  int value;
  if (GetInt(value))
    *variable = value != 0;
  else
    SetInt(*variable ? 1 : 0);
  bindingsOf(*this).bound_bool = variable;
}

void SmallConf::Bind(double *variable)
{
  double value;
  if (GetDouble(value))
    *variable = value;
  else
    SetDouble(*variable);
  bindingsOf(*this).bound_real = variable;
}

void SmallConf::Bind(char **variable)
{
  const char *text;
  if (GetString(text))
  {
    replaceBoundString(variable, text);
  }
  else
  {
    if (*variable == nullptr)
      replaceBoundString(variable, "");
    SetString(*variable);
  }
  bindingsOf(*this).bound_string = variable;
}

void SmallConf::Unbind()
{
  setBindings(nullptr);
}

void moveValue(SmallConf &from, SmallConf &to)
{
  to.value_text = std::move(from.value_text);
  to.value_type = from.value_type;
  to.real_cache = from.real_cache;
  to.real_cached = from.real_cached;
  to.has_value = from.has_value;
  to.is_reference = from.is_reference;
  to.setExpression(from.takeExpression());
  from.setExpression(nullptr); // frees rare parts left empty
  from.value_text.clear();
  from.has_value = false;
  from.real_cached = false;
  from.is_reference = false;
}

} // namespace orb::config
