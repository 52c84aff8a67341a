// Rivode functions compiled into a compact form: typed values instead of nodes, declared
// variables and parameters in numbered slots of a frame, calls of other compiled functions
// passing slot values. A function compiles when its body holds only computations, If, the
// loops, Break, Continue and Return, and its expressions name only its own variables and
// parameters and call other functions by a plain name; anything else (paths, the tree
// statements, prints, casts, built-ins) keeps the whole function on the statement walker.
// A compiled function gives what the walker gives: values, errors, reports, steps spent and
// nesting counted at the same points.
//
// A node's expression compiles too when it is a chain of the arithmetic, logic, bit or
// concatenation families over numbers, texts, variables and calls of functions by name:
// variables and functions are looked up in the tree at each computation as the walker looks
// them up, and a function that runs compiled is run with its arguments bound straight into
// its frame (the walker runs the others). A function node called within a compiled run
// receives what its last call returned once the run ends: nothing reads it before.
#pragma once

#include <memory>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

struct CompiledFunction;
struct CompiledDeleter
{
  void operator()(CompiledFunction *compiled) const noexcept;
};
using CompiledPtr = std::unique_ptr<CompiledFunction, CompiledDeleter>;

struct CompiledExpression;
struct CompiledExpressionDeleter
{
  void operator()(CompiledExpression *compiled) const noexcept;
};
using CompiledExpressionPtr = std::unique_ptr<CompiledExpression, CompiledExpressionDeleter>;

enum class CompiledRun
{
  kWalker, // the walker runs this call: no compiled form, or values it does not hold
  kFailed, // errno set and a report written, as the walker would
  kDone,
};

// Runs node's function in its compiled form (compiling it at its first call), with the
// parameters bound by the caller; result receives the function's value. kWalker when the
// function does not compile, when a parameter holds more than a plain value, or when a
// function it calls would not run compiled.
CompiledRun runCompiled(SmallConf &node, SmallConf &parameters, const EvalContext &context,
                        SmallConf &result);

// A call of node's function from an expression computed by the walker (callFunction in
// Calls.cpp), its arguments bound straight into the compiled frame; the call's value and the
// function node receive the function's. kWalker, before anything is computed, when the function
// does not run compiled or when an argument could give more than a plain value or change the tree.
CompiledRun callCompiled(SmallConf &node, Expression &call, const EvalContext &context);

// Computes node's expression in its compiled form (compiled at its first computation) into
// the expression's own value, where the walker leaves the result of a chain; the caller
// copies it into the node as it copies the walker's. kWalker when the expression does not
// compile (or not yet: a chain of constants compiles once the walker has folded it).
CompiledRun computeCompiled(SmallConf &node, Expression &expression, const EvalContext &context);

// While on (until resetProcessState), every function runs on the walker, so that both forms
// can be compared.
void forceWalker(bool on);

} // namespace orb::config
