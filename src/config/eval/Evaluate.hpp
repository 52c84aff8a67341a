// Computation of the expressions held by nodes. computeValue is the entry the value getters
// use (through Computation); the pieces below are shared with the program runner.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "config/eval/Expression.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// How deep computations, statements and calls may nest together, and how deep calls alone.
// Both keep recursion written in a data file far from the end of the stack.
inline constexpr unsigned kMaxEvalDepth = 1024;
inline constexpr unsigned kMaxCallDepth = 100;

// The node an operand designates: a constant or inner operand is its own value holder; an
// address is resolved against local, parameters, outer and root (create mode off), and a
// found node that computes its own value is computed first, so that a reference to a
// reference ends at a value. Not found: with precompute the operand itself, otherwise null
// with errno 10002 and a report.
SmallConf *lookupOperand(Expression &operand, bool precompute, const EvalContext &context);

// Computes the expression of a node into its value, variables looked up in the context
// (its null members already defaulted by the caller). False with errno set and a report
// when the computation fails.
bool computeValue(SmallConf &node, const EvalContext &context);

// Computes node's expression into its value; precompute (function bodies being read) only
// folds wholly constant chains. The context's null members must already be defaulted.
bool computeExpression(SmallConf &node, bool precompute, const EvalContext &context);

// Deep copy of value, children and elements for assignments and call results: names
// beginning with "." are neither copied nor replaced, copies are bounded in size, and a
// copy between nodes of which one holds the other fails. Reports with file and line.
bool copyValueTree(SmallConf &target, SmallConf &source, const std::string &file, unsigned line);

// Takes a node out of its parent; it is deleted once the outermost computation ends, so
// that nodes still held by a computation in progress stay valid.
void bury(SmallConf &node);
// Takes every element out of node, last first, each buried.
void clearElements(SmallConf &node);

// Whether changing node (assigning it, deleting it) would pull a value being computed from
// under its computation.
bool busy(const SmallConf &node);

// One level of computation, statement or call. Past kMaxEvalDepth, tooDeep() reports with
// file and line. The outermost level deletes the nodes buried meanwhile.
class EvalLevel
{
 public:
  // Every operator, statement and call opens a level: the inner ones only count.
  EvalLevel()
  {
    ProcessState &state = processState();
    if (state.evalDepth == 0)
      startOutermost();
    over = ++state.evalDepth > kMaxEvalDepth;
  }
  ~EvalLevel()
  {
    if (--processState().evalDepth == 0)
      endOutermost();
  }
  EvalLevel(const EvalLevel &) = delete;
  EvalLevel &operator=(const EvalLevel &) = delete;
  bool tooDeep(const std::string &file, unsigned line) const;

 private:
  static void startOutermost();
  static void endOutermost();

  bool over = false;
};

// Sets aside the expression of a node whose value was just computed, so that reading the
// value does not compute it again (in the getters' default context).
class Settled
{
 public:
  explicit Settled(SmallConf &node) : node(node), expression(node.takeExpression()) {}
  ~Settled() { node.setExpression(std::move(expression)); }
  Settled(const Settled &) = delete;
  Settled &operator=(const Settled &) = delete;

 private:
  SmallConf &node;
  ExpressionPtr expression;
};

// Statements, calls and computations that may still run; 0 means no limit. Hosts that read
// files they do not trust (the fuzzers) set one, so that a program looping for ever, or
// values each computed from two of the previous one, stop with a report.
void setExecutionBudget(std::size_t steps);
// Spends one step; false with a report once the budget is exhausted.
bool spendBudgetedStep(const std::string &file, unsigned line);
inline bool spendStep(const std::string &file, unsigned line)
{
  return processState().budgetGiven == 0 || spendBudgetedStep(file, line);
}

} // namespace orb::config
