// The runner of Rivode programs: statements run one after the other on a frame, each
// answering whether the run goes on.
#include "config/eval/Program.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/eval/Computing.hpp"
#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "base/native.h"

namespace orb::config
{

using enum Family;

void FunctionDeleter::operator()(Function *function) const noexcept
{
  delete function;
}

namespace
{

using enum StatementKind;
using enum computing::StepCode;
using computing::loopCode;

Holder cloneHolder(const Holder &holder)
{
  // A null holder stays null. The expression is cloned rather than shared, so the copy's
  // remembered lookups and last results belong to it alone.
  if (!holder)
    return nullptr;
  Holder copy(new SmallConf);
  copy->NoComputeAssign(*holder);
  copy->is_reference = holder->is_reference;
  if (holder->expression())
    copy->setExpression(cloneExpression(*holder->expression()));
  return copy;
}

Statement cloneStatement(const Statement &source)
{
  // The copy is deep: list values, the body and the whole else chain are cloned in turn.
  Statement copy;
  copy.kind = source.kind;
  copy.first = cloneHolder(source.first);
  copy.second = cloneHolder(source.second);
  copy.third = cloneHolder(source.third);
  for (const Holder &value : source.list)
    copy.list.push_back(cloneHolder(value));
  for (const Statement &inner : source.body)
    copy.body.push_back(cloneStatement(inner));
  if (source.otherwise)
    copy.otherwise = std::make_unique<Statement>(cloneStatement(*source.otherwise));
  copy.file = source.file;
  copy.line = source.line;
  return copy;
}

// ---- running ------------------------------------------------------------------------------

struct Frame
{
  // context is the frame's own copy and may be changed by with; result receives each instruction's
  // value and a return's value; function is the node being run, whose name and prototype link
  // reads.
  EvalContext context;
  SmallConf &result;
  SmallConf &function;
};

int run(Body &statements, Frame &frame);

bool compute(SmallConf &holder, const EvalContext &context)
{
  return computeExpression(holder, false, context);
}

// Reads a condition as an integer; false when it cannot be read.
bool truth(SmallConf &holder, const EvalContext &context, bool &value)
{
  // A condition that fails to compute or does not read as an integer yields false; each caller
  // turns this into kFailed.
  int number;
  if (!compute(holder, context))
    return false;
  Settled settled(holder);
  if (!holder.GetInt(number))
    return false;
  value = number != 0;
  return true;
}

// A loop that tests its condition before each turn; step, when given, runs after each one.
int testFirst(Statement &s, Frame &frame, SmallConf &condition, SmallConf *step)
{
  // Each turn ends by computing step and spending one step, so a loop whose condition never turns
  // false still stops once the step budget runs out.
  for (;;)
  {
    bool holds = false;
    if (!truth(condition, frame.context, holds))
      return kFailed;
    if (!holds)
      return kGoOn;
    bool stop;
    // loopCode turns the body's code into stop; when stop is set its code ends the loop, otherwise
    // the turn carries on to step.
    const int code = loopCode(run(s.body, frame), stop);
    if (stop)
      return code;
    if ((step && !compute(*step, frame.context)) || !spendStep(s.file, s.line))
      return kFailed;
  }
}

void print(Statement &s, Frame &frame, std::FILE *stream)
{
  // A value that fails to compute or has no value prints nothing and is no error; the printed
  // values are joined with no separator and a single newline ends the line.
  for (Holder &value : s.list)
  {
    if (!compute(*value, frame.context) || !value->has_value)
      continue;
    Settled settled(*value);
    switch (value->value_type)
    {
    case SmallConf::kInteger:
    {
      int number = 0;
      value->GetInt(number);
      std::fprintf(stream, "%d", number);
      break;
    }
    case SmallConf::kReal:
    {
      double number = 0;
      value->GetDouble(number);
      // %g keeps reals short: 0.1 prints as 0.1 and 1e20 as 1e+20.
      std::fprintf(stream, "%g", number);
      break;
    }
    case SmallConf::kString:
      std::fputs(value->value_text.c_str(), stream);
      break;
    default:
      break;
    }
  }
  std::fputc('\n', stream);
  std::fflush(stream);
}

int select(Statement &s, Frame &frame)
{
  if (!compute(*s.first, frame.context))
    return kFailed;
  SmallConf *local = frame.context.local;
  std::unique_ptr<SmallConf> previous;
  // With a local context, the subject is placed in the local child "is" so the case expressions
  // can refer to it; a child already named "is" is saved first.
  if (local != nullptr)
  {
    if (SmallConf *old = local->children().find("is"))
    {
      previous.reset(new SmallConf);
      previous->NoComputeAssign(*old);
    }
    SmallConf *is = local->child("is", true);
    if (is == nullptr)
      return kFailed;
    is->NoComputeAssign(*s.first);
  }
  int code = kGoOn;
  for (Statement &option : s.body)
  {
    SmallConf &value = *option.first;
    bool matches = false;
    // A case with no expression, or a leaf expression, is compared by value with the subject; any
    // other expression is read as a condition.
    if (!value.expression() || value.expression()->family == kLeaf)
    {
      if (!compute(value, frame.context))
      {
        code = kFailed;
        break;
      }
      Settled left(value);
      Settled right(*s.first);
      matches = value == *s.first;
    }
    else if (!truth(value, frame.context, matches))
    {
      errno = kSyntaxError;
      ORB_REPORT(false, kLabelsSyntax,
                 "An integer or an expression returning an integer was expected as select case "
                 "statement on line %s:%u",
                 option.file.c_str(), option.line);
      code = kFailed;
      break;
    }
    // Only the first matching case runs, and no match at all leaves the run going on.
    if (matches)
    {
      code = run(option.body, frame);
      break;
    }
  }
  // Whether the cases ended in success or failure, "is" gets its earlier value back, or is buried
  // if it was created for this select.
  if (local != nullptr)
  {
    SmallConf *is = local->children().find("is");
    if (previous && is != nullptr)
      is->NoComputeAssign(*previous);
    else if (is != nullptr)
      bury(*is);
  }
  return code;
}

int link(Statement &s, Frame &frame)
{
  SmallConf &function = frame.function;
  SmallConf *prototype = function.children().find(".prototype");
  // The parameters are the elements of the function's ".prototype" child, matched to the given
  // parameters by name; without a prototype the native function is called with none.
  const std::size_t count = prototype == nullptr ? 0 : prototype->elements().size();
  if (count > BUNNY_NATIVE_MAX_PARAMETERS)
  {
    errno = kSyntaxError;
    ORB_REPORT(false, kLabelsSyntax,
               "Too many parameters for a bunny plugin function. Maximum is 4.");
    return kFailed;
  }
  t_bunny_native_function native = bunny_get_native(function.name.c_str());
  if (native == nullptr)
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsSyntax, "No native function %s is registered on line %s:%u",
               function.name.c_str(), s.file.c_str(), s.line);
    return kFailed;
  }
  t_bunny_native_value values[BUNNY_NATIVE_MAX_PARAMETERS] = {};
  for (std::size_t i = 0; i < count; ++i)
  {
    const SmallConf &declared = *prototype->elements()[i];
    SmallConf *given = frame.context.parameters == nullptr
                           ? nullptr
                           : frame.context.parameters->children().find(declared.name);
    bool ok = given != nullptr;
    // The declared type picks the native type; any declared type other than integer or real is
    // passed as a string, and a missing parameter or one that cannot be read fails.
    switch (declared.value_type)
    {
    case SmallConf::kInteger:
      values[i].type = BNT_INTEGER;
      ok = ok && given->GetInt(values[i].value.integer);
      break;
    case SmallConf::kReal:
      values[i].type = BNT_REAL;
      ok = ok && given->GetDouble(values[i].value.real);
      break;
    default:
      values[i].type = BNT_STRING;
      ok = ok && given->GetString(values[i].value.string);
      break;
    }
    if (!ok)
    {
      errno = kTypeMismatch;
      ORB_REPORT(false, kLabelsSyntax, "Parameter %s of %s cannot be passed on line %s:%u",
                 declared.name.c_str(), function.name.c_str(), s.file.c_str(), s.line);
      return kFailed;
    }
  }
  // The expected return type is the prototype's own value, integer when it has none.
  int returns = SmallConf::kInteger;
  if (prototype != nullptr && prototype->has_value)
    prototype->GetInt(returns);
  t_bunny_native_value result{};
  result.type = returns == SmallConf::kReal     ? BNT_REAL
                : returns == SmallConf::kString ? BNT_STRING
                                                : BNT_INTEGER;
  if (!native(count, values, &result))
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsSyntax, "Native function %s failed on line %s:%u",
               function.name.c_str(), s.file.c_str(), s.line);
    return kFailed;
  }
  // The type the native function leaves in result decides how the value is stored; a null string
  // is stored as "".
  if (result.type == BNT_REAL)
    frame.result.SetDouble(result.value.real);
  else if (result.type == BNT_STRING)
    frame.result.SetString(result.value.string ? result.value.string : "");
  else
    frame.result.SetInt(result.value.integer);
  return kGoOn;
}

int runStatement(Statement &s, Frame &frame)
{
  EvalLevel level;
  // Every statement spends one step and one level of depth, including each else-if reached through
  // runStatement below.
  if (level.tooDeep(s.file, s.line) || !spendStep(s.file, s.line))
    return kFailed;
  EvalContext &context = frame.context;
  bool holds = false;
  switch (s.kind)
  {
  case kInstruction:
    if (!compute(*s.first, context))
      return kFailed;
    // The instruction's value goes to the frame's result, so without a return the function's value
    // is that of the last instruction run.
    frame.result.NoComputeAssign(*s.first);
    return kGoOn;
  case kIf:
  case kElseIf:
  {
    if (!truth(*s.first, context, holds))
      return kFailed;
    if (holds)
      return run(s.body, frame);
    // An else runs its body directly; an else-if is run as a statement of its own, which walks the
    // rest of the chain.
    if (s.otherwise && s.otherwise->kind == kElse)
      return run(s.otherwise->body, frame);
    return s.otherwise ? runStatement(*s.otherwise, frame) : kGoOn;
  }
  case kPrintOut:
  case kPrintError:
    print(s, frame, s.kind == kPrintOut ? stdout : stderr);
    return kGoOn;
  case kWhile:
    return testFirst(s, frame, *s.first, nullptr);
  case kFor:
    if (!compute(*s.first, context))
      return kFailed;
    return testFirst(s, frame, *s.second, s.third.get());
  case kRepeat:
  case kDo:
    for (;;)
    {
      bool stop;
      const int code = loopCode(run(s.body, frame), stop);
      if (stop)
        return code;
      if (!truth(*s.first, context, holds))
        return kFailed;
      // do goes on while its condition holds and repeat goes on until it holds; both run their
      // body at least once.
      if (holds != (s.kind == kDo))
        return kGoOn;
      if (!spendStep(s.file, s.line))
        return kFailed;
    }
  case kBreak:
    return kBroken;
  case kContinue:
    return kContinued;
  case kReturn:
    // A return without a value leaves the frame's result as the last instruction set it.
    if (s.first &&
        (!compute(*s.first, context) || !copyValueTree(frame.result, *s.first, s.file, s.line)))
      return kFailed;
    return kReturned;
  case kBrake:
    return kGoOn;
  case kLink:
    return link(s, frame);
  case kWith:
  {
    // The body runs with the found node as the outer context; the whole context is put back
    // afterwards, whatever code the body returned.
    SmallConf *found = lookupOperand(*s.first->expression(), false, context);
    if (found == nullptr)
      return kFailed;
    const EvalContext saved = context;
    context.outer = found;
    const int code = run(s.body, frame);
    context = saved;
    return code;
  }
  case kSelect:
    return select(s, frame);
  case kBuild:
  {
    // From the local context; "[]" still names the root of the tree.
    SmallConf *start = context.local != nullptr ? context.local : context.outer;
    SmallConf *built = nullptr;
    {
      // Create mode lets the path lookup make each missing part; the path is tried from the local
      // or outer node first, then from the root.
      CreateModeScope create(true);
      SmallConf *contexts[] = {start, context.root};
      built = resolvePath(s.first->expression()->value.value_text, contexts);
    }
    if (built == nullptr)
    {
      ORB_REPORT(false, kLabelsSyntax, "Cannot build %s on line %s:%u",
                 s.first->expression()->value.value_text.c_str(), s.file.c_str(), s.line);
      return kFailed;
    }
    if (s.second &&
        (!compute(*s.second, context) || !copyValueTree(*built, *s.second, s.file, s.line)))
      return kFailed;
    return kGoOn;
  }
  case kDelete:
  {
    SmallConf *found = nullptr;
    {
      // A delete of an address that cannot be found is silent; the expression's own value, and a
      // node without a parent, are never buried.
      Quiet quiet;
      found = lookupOperand(*s.first->expression(), true, context);
    }
    if (found != nullptr && found != &s.first->expression()->value && found->parent != nullptr)
      bury(*found);
    return kGoOn;
  }
  default:
    return kGoOn;
  }
}

int run(Body &statements, Frame &frame)
{
  // The first statement answering anything but kGoOn ends the run, and its code is passed up.
  for (Statement &statement : statements)
  {
    const int code = runStatement(statement, frame);
    if (code != kGoOn)
      return code;
  }
  return kGoOn;
}

// The body a run at this level of recursion uses.
Body &bodyFor(Function &function)
{
  // Expression nodes keep their last results and remembered lookups, so a recursive run must not
  // share them with a run still in progress. The outermost run uses the body itself; run number n
  // + 1 uses spare[n - 1], cloned on first need and kept: with running at 2, spare grows to two
  // bodies and the second is used.
  if (function.running == 0)
    return function.body;
  const std::size_t level = function.running - 1;
  while (function.spare.size() <= level)
  {
    auto copy = std::make_unique<Body>();
    for (const Statement &statement : function.body)
      copy->push_back(cloneStatement(statement));
    function.spare.push_back(std::move(copy));
  }
  return *function.spare[level];
}

} // namespace

bool runFunction(SmallConf &node, SmallConf &parameters, const EvalContext &context,
                 SmallConf &result)
{
  // A function that compiles runs compiled; only kWalker falls back to walking the statements.
  const CompiledRun compiled = runCompiled(node, parameters, context, result);
  if (compiled != CompiledRun::kWalker)
    return compiled == CompiledRun::kDone;
  Function &function = *node.function();
  EvalLevel level;
  if (level.tooDeep("", node.line))
    return false;
  Body &body = bodyFor(function);
  NestingScope running{function.running};
  // Each run starts from a fresh copy of the function's variables, and its value is built in a
  // node of its own before being copied out.
  std::unique_ptr<SmallConf> variables(new SmallConf);
  std::unique_ptr<SmallConf> value(new SmallConf);
  if (!copyValueTree(*variables, *function.variables, "", node.line))
    return false;
  Frame frame{EvalContext{context.root, variables.get(), context.outer, &parameters}, *value, node};
  // Only a failure fails the call: a return, or a break or continue left over at the top, still
  // counts as a finished run.
  if (run(body, frame) == kFailed)
    return false;
  return copyValueTree(result, *value, "", node.line);
}

bool executeFunction(SmallConf &node, SmallConf *parameters)
{
  // Without parameters the function gets an empty node, so lookups of parameters always have a
  // node to search.
  std::unique_ptr<SmallConf> none;
  if (parameters == nullptr)
  {
    none.reset(new SmallConf);
    parameters = none.get();
  }
  SmallConf *function = node.resolved();
  if (function == nullptr || !function->function())
    return false;
  SmallConf result;
  return runFunction(*function, *parameters,
                     EvalContext{function->root(), function, function, parameters}, result) &&
         copyValueTree(node, result, "", node.line);
}

bool executeNode(SmallConf &node, SmallConf *parameters, SmallConf *context)
{
  CreateModeScope createMode(true);
  // The whole walk is one computation: a node that one computation deletes or replaces may
  // still wait on the stack below, so it is freed only once the walk is over.
  EvalLevel level;
  bool ok = true;
  // An explicit stack: trees built by programs may run deeper than the C++ stack allows.
  std::vector<SmallConf *> pending{&node};
  while (ok && !pending.empty())
  {
    SmallConf *current = pending.back();
    pending.pop_back();
    if (current->function())
    {
      // A function's own fields are its annotations and defaults: nothing below it runs.
      ok = executeFunction(*current, parameters);
      continue;
    }
    if (current->expression())
    {
      SmallConf *outer = context && context->parent ? context->parent : current->parent;
      ok = computeValue(*current, EvalContext{current->root(), current, outer, parameters});
    }
    // Elements and then fields are pushed in reverse, so the fields come off the stack first, in
    // order, each with its whole subtree, and then the elements, in order. The walk stops at the
    // first failure.
    pending.insert(pending.end(), current->elements().rbegin(), current->elements().rend());
    const std::vector<SmallConf *> fields = current->fields();
    pending.insert(pending.end(), fields.rbegin(), fields.rend());
  }
  return ok;
}

} // namespace orb::config
