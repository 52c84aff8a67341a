// Casts, built-in functions and calls of function nodes: arguments bound to parameters by
// position or by name, defaults, and the run of the function.
#include "config/eval/Computing.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/eval/Compiled.hpp"
#include "config/eval/Program.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config::computing
{

using enum Cast;

// ---- calls --------------------------------------------------------------------------------

bool cast(Expression &e, const EvalContext &context)
{
  // A cast takes exactly one argument.
  if (e.operands.size() != 1)
    return fail(kBuiltinArity, {.name = e.callee.c_str(), .file = e.file.c_str(), .line = e.line});
  Expression &argument = *e.operands[0];
  bool constant = true;
  SmallConf *value = nullptr;
  // A reference argument is looked up and prepared rather than computed, and it makes the cast
  // non-constant, so the cast is never folded.
  if (isReference(argument))
  {
    constant = false;
    SmallConf *found = find(argument.value.value_text, context, argument.lookup);
    if (found == nullptr || !prepare(*found))
      return fail(kUndefinedCastArgument, {.name = argument.value.value_text.c_str(),
                                           .other = contextName(context.outer),
                                           .file = argument.file.c_str(),
                                           .line = argument.line});
    value = found;
  }
  else
  {
    value = operandValue(argument, context, constant);
    if (value == nullptr)
      return false;
  }
  const int type = typeOf(*value);
  const char *text = nullptr;
  double real = 0;
  bool ok = true;
  switch (e.cast)
  {
  case kIntCast:
    if (type == SmallConf::kString && (ok = readText(*value, text)))
    {
      // An int cast reads the text "true" as 1 and other text with strtoll in base 0, so "0x1F"
      // gives 31, "017" gives 15 and text that is not a number gives 0.
      const long long number =
          std::string_view(text) == "true" ? 1 : std::strtoll(text, nullptr, 0);
      // The result is clamped to the int range: "99999999999" becomes 2147483647.
      e.value.SetInt(static_cast<int>(std::clamp<long long>(number, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max())));
    }
    else if (type == SmallConf::kReal || type == SmallConf::kInteger)
    {
      if ((ok = readReal(*value, real)))
        setInteger(e.value, real);
    }
    else if (type == SmallConf::kRaw && (ok = readText(*value, text)))
    {
      // A raw value passes through the int and real casts unchanged and stays raw.
      e.value.SetString(text, true);
    }
    break;
  case kRealCast:
    // A real cast reads "true" as 1.0 and other text with strtod, so "2.5kg" gives 2.5.
    if (type == SmallConf::kString && (ok = readText(*value, text)))
      e.value.SetDouble(std::string_view(text) == "true" ? 1.0 : std::strtod(text, nullptr));
    else if ((type == SmallConf::kReal || type == SmallConf::kInteger) &&
             (ok = readReal(*value, real)))
      e.value.SetDouble(real);
    else if (type == SmallConf::kRaw && (ok = readText(*value, text)))
      e.value.SetString(text, true);
    break;
  default:
    // The remaining cast makes text: an integer gives its decimal digits, and a real goes through
    // %g with six significant digits, so 3.14159265 gives "3.14159".
    if (type == SmallConf::kInteger && (ok = readReal(*value, real)))
    {
      e.value.SetString(std::to_string(saturateToInt(real)));
    }
    else if (type == SmallConf::kReal && (ok = readReal(*value, real)))
    {
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "%g", real);
      e.value.SetString(buffer);
    }
    else if ((type == SmallConf::kString || type == SmallConf::kRaw) &&
             (ok = readText(*value, text)))
    {
      // Text keeps its raw flag through the cast.
      e.value.SetString(text, type == SmallConf::kRaw);
    }
    break;
  }
  // A type that no branch reads, or no value at all, fails the cast.
  if (!ok || type == kNoValue)
    return fail(kCastType, {.name = e.callee.c_str(),
                            .other = argument.value.value_text.c_str(),
                            .file = e.file.c_str(),
                            .line = e.line});
  // Only a cast whose argument is not a reference and stayed constant is folded.
  e.folded = constant;
  return true;
}

// From kExists on, the values follow the order of the names in builtinIn's table.
enum Builtin : int
{
  kNotBuiltin = -1,
  kExists,
  kNameOf,
  kAddressOf,
  kHaveValue,
  kNbrChildren,
  kNbrCases,
  kIsEmpty,
};

Builtin builtinIn(std::string_view name)
{
  static constexpr std::string_view kNames[] = {"exists",      "nameof",   "addressof", "havevalue",
                                                "nbrchildren", "nbrcases", "isempty"};
  // Only the caller's name is lowered, by setting bit 0x20 on each character, before it meets the
  // lower-case table, so "NbrChildren" gives kNbrChildren.
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (name.size() == kNames[i].size() &&
        std::equal(name.begin(), name.end(), kNames[i].begin(),
                   [](char a, char b) { return (a | 0x20) == b; }))
      return static_cast<Builtin>(i);
  return kNotBuiltin;
}

bool builtinNamed(std::string_view name)
{
  return builtinIn(name) != kNotBuiltin;
}

bool builtin(Builtin which, Expression &e, const EvalContext &context)
{
  // Every builtin takes exactly one argument.
  if (e.operands.size() != 1)
    return fail(kBuiltinArity, {.name = e.callee.c_str(), .file = e.file.c_str(), .line = e.line});
  Expression &argument = *e.operands[0];
  SmallConf *node = nullptr;
  if (isReference(argument))
  {
    std::optional<Quiet> quiet;
    // Only exists accepts a missing node; for it a Quiet is held while the node is looked up and
    // prepared.
    if (which == kExists)
      quiet.emplace();
    node = find(argument.value.value_text, context, argument.lookup);
    if (node == nullptr && which != kExists)
      return fail(kUndefinedNode, {.name = argument.value.value_text.c_str(),
                                   .other = contextName(context.outer),
                                   .file = argument.file.c_str(),
                                   .line = argument.line});
    // A node whose own value cannot be computed is no node to answer about: it does not
    // exist, and it has no name or address to give.
    if (node != nullptr && !prepare(*node))
    {
      // For exists, a node that cannot be prepared answers 0, as a missing one does.
      if (which != kExists)
        return false;
      node = nullptr;
    }
  }
  else
  {
    bool constant = true;
    node = operandValue(argument, context, constant);
    if (node == nullptr)
      return false;
  }
  // Every answer is about the resolved node, not the node that leads to it.
  if (node != nullptr)
    node = node->resolved();
  // Counted only by the two builtins that need it.
  const auto visible = [node]
  {
    return static_cast<std::size_t>(std::count_if(node->children().begin(), node->children().end(),
                                                  [](const SmallConf *c) { return !hidden(*c); }));
  };
  switch (which)
  {
  // Past this case node is never null, because every other builtin failed above on a missing node.
  case kExists:
    e.value.SetInt(node != nullptr ? 1 : 0);
    return true;
  case kNameOf:
    e.value.SetString(node->name);
    return true;
  case kAddressOf:
    // The address gets the prefix "[]." and is kept as a raw value.
    e.value.SetString("[]." + node->address(), true);
    return true;
  case kHaveValue:
    e.value.SetInt(node->has_value ? 1 : 0);
    return true;
  case kNbrChildren:
    e.value.SetInt(static_cast<int>(visible()));
    return true;
  case kNbrCases:
    // Element counts above INT32_MAX are clamped to it.
    e.value.SetInt(static_cast<int>(std::min<std::size_t>(node->elements().size(), INT32_MAX)));
    return true;
  default:
    // isempty gives 1 only when there are no elements, no value and no visible child.
    e.value.SetInt(node->elements().empty() && !node->has_value && visible() == 0 ? 1 : 0);
    return true;
  }
}

// A number given to a parameter declared int, real or string takes the declared type, so
// that a function compares and computes its parameters as it declared them (an int and a
// real never compare otherwise).
void conform(SmallConf &slot, const SmallConf &declared)
{
  const int type = typeOf(slot);
  // The slot is left alone when it has no value, already has the declared type, meets a raw
  // declaration, or holds something other than a number.
  if (!slot.has_value || type == declared.value_type || declared.value_type == SmallConf::kRaw ||
      (type != SmallConf::kInteger && type != SmallConf::kReal))
    return;
  double number = 0;
  if (!readReal(slot, number))
    return;
  // An integer 3 given to a real parameter becomes 3.0; a number given to a parameter of any other
  // declared type keeps its text as a string, so "0x10" stays "0x10".
  if (declared.value_type == SmallConf::kInteger)
    setInteger(slot, number);
  else if (declared.value_type == SmallConf::kReal)
    slot.SetDouble(number);
  else
    slot.SetString(std::string(slot.value_text));
}

// The parameters of a call, named by the caller or by the prototype's order, then checked
// against the prototype and completed with its defaults.
bool bindArguments(Expression &e, SmallConf &function, SmallConf &parameters,
                   const EvalContext &context)
{
  const std::string &name = e.callee;
  SmallConf *prototype = function.children().find(".prototype");
  const std::size_t expected = prototype == nullptr ? 0 : prototype->elements().size();
  // The first argument alone decides whether the call passes its arguments by name.
  const bool named = !e.operands.empty() && !e.operands[0]->label.empty();
  // Too many unnamed arguments fail before any is computed; with no prototype, expected is 0, so
  // any unnamed argument fails here.
  if (!named && e.operands.size() > expected)
    return fail(
        kTooManyParameters,
        {.name = name.c_str(), .count = expected, .given = e.operands.size(), .line = e.line});
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    // Unnamed arguments take the names of the prototype in order; a named one after them
    // still goes to its own parameter.
    Expression &argument = *e.operands[i];
    std::string key = argument.label;
    // In an unnamed call, argument i takes the i-th prototype name; in a named call, an unlabelled
    // argument fails as "(unnamed)", and so does a label the prototype lacks.
    if (key.empty() && !named)
      key = prototype->elements()[i]->name;
    else if (key.empty() || prototype == nullptr || prototype->children().find(key) == nullptr)
      return fail(kUnknownParameter, {.name = key.empty() ? "(unnamed)" : key.c_str(),
                                      .other = name.c_str(),
                                      .line = argument.line});
    bool constant = true;
    SmallConf *value = operandValue(argument, context, constant);
    // The slot is a child of parameters, made on demand, and it receives a checked copy of the
    // computed value.
    SmallConf *slot = value == nullptr ? nullptr : parameters.child(key, true);
    if (slot == nullptr || !checkedCopy(*slot, *value, true, true, argument.file, argument.line))
      return false;
    conform(*slot, *prototype->children().find(key));
  }
  // Each prototype entry still unbound takes its ".default"; an entry without one fails the call,
  // and its index is reported.
  for (std::size_t i = 0; i < expected; ++i)
  {
    SmallConf &parameter = *prototype->elements()[i];
    if (parameters.Access(parameter.name))
      continue;
    SmallConf *fallback = parameter.children().find(".default");
    if (fallback == nullptr)
      return fail(
          kMissingParameter,
          {.name = name.c_str(), .other = parameter.name.c_str(), .count = i, .line = e.line});
    SmallConf *slot = parameters.child(parameter.name, true);
    // A default is computed in the function's own context with no parameters, so it cannot read
    // the call's other arguments.
    EvalContext own{function.root(), &function, &function, nullptr};
    if (slot == nullptr || (fallback->expression() && !computeExpression(*fallback, false, own)) ||
        !checkedCopy(*slot, *fallback, true, true, e.file, e.line))
      return false;
    conform(*slot, parameter);
  }
  return true;
}

bool callFunction(Expression &e, const EvalContext &context)
{
  const std::string &name = e.callee;
  // The found node is resolved, so a reference to a function calls the function it leads to.
  SmallConf *found = find(name, context, e.lookup);
  SmallConf *function = found == nullptr ? nullptr : found->resolved();
  if (function == nullptr)
    return fail(kUndefinedFunction, {.name = name.c_str(),
                                     .other = contextName(context.outer),
                                     .file = e.file.c_str(),
                                     .line = e.line});
  // The depth limit is checked before any step is spent.
  if (processState().callDepth >= kMaxCallDepth)
    return fail(kCallsTooDeep, {.count = kMaxCallDepth, .file = e.file.c_str(), .line = e.line});
  if (!spendStep(e.file, e.line))
    return false;
  NestingScope level{processState().callDepth};
  // A function node first tries the compiled run; only kWalker falls through to the walker, while
  // kDone and kFailed end the call there.
  if (function->function())
  {
    const CompiledRun compiled = callCompiled(*function, e, context);
    if (compiled != CompiledRun::kWalker)
      return compiled == CompiledRun::kDone;
  }
  return callOnWalker(e, *function, context);
}

bool callOnWalker(Expression &e, SmallConf &function, const EvalContext &context)
{
  // The bound parameters last only for this call, and unique_ptr frees them on every return.
  std::unique_ptr<SmallConf> parameters(new SmallConf);
  if (!bindArguments(e, function, *parameters, context))
    return false;
  // Inside the call, the function node is both the outer and the inner node, and the bound
  // parameters are in scope.
  const EvalContext inside{function.root(), &function, &function, parameters.get()};
  // The function node keeps what its last call returned, as a run of the node does.
  if (function.function())
    return runFunction(function, *parameters, inside, e.value) &&
           copyValueTree(function, e.value, e.file, e.line);
  if (function.expression())
  {
    // A function that calls itself computes a copy of its expression, so that the values
    // kept by the outer computation stay untouched.
    if (replacesInProgress(function))
    {
      std::unique_ptr<SmallConf> again(new SmallConf);
      again->setExpression(cloneExpression(*function.expression()));
      return computeExpression(*again, false, inside) &&
             checkedCopy(e.value, *again, true, true, e.file, e.line);
    }
    // Otherwise the function node's own expression is computed in place, and its value is copied
    // into the call.
    return computeExpression(function, false, inside) &&
           checkedCopy(e.value, function, true, true, e.file, e.line);
  }
  // A sequence is reported as a run that cannot happen; any other node is reported as not a
  // function.
  if (function.sequence())
    return fail(kSequenceRun, {.name = e.callee.c_str(), .file = e.file.c_str(), .line = e.line});
  return fail(kNotAFunction, {.name = e.callee.c_str(), .file = e.file.c_str(), .line = e.line});
}

bool call(Expression &e, const EvalContext &context, SmallConf *&)
{
  // A call without a callee takes its name from the value text, once.
  if (e.callee.empty())
    e.callee = e.value.value_text;
  // Casts come first and builtins second, so a function whose name matches a builtin in any case
  // is never called from here.
  if (e.cast != kNoCast)
    return cast(e, context);
  const Builtin which = builtinIn(e.callee);
  if (which != kNotBuiltin)
    return builtin(which, e, context);
  return callFunction(e, context);
}

} // namespace orb::config::computing
