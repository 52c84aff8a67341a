// Computation of the expressions held by nodes. computeValue (declared with SmallConf) is
// the entry the value getters use; the pieces below are shared with the program runner.
#pragma once

#include "config/Expression.hpp"
#include "config/SmallConf.hpp"

namespace orb::config
{

// The node an operand designates: a constant or inner operand is its own value holder; an
// address is resolved against local, parameters, outer and root (create mode off), and a
// found node that computes its own value is computed first, so that a reference to a
// reference ends at a value. Not found: with precompute the operand itself, otherwise null
// with errno 10002 and a report.
SmallConf *lookupOperand(Expression &operand, bool precompute, const EvalContext &context);

// Computes node's expression into its value; precompute (function bodies being read) only
// folds wholly constant chains. The context's null members must already be defaulted.
bool computeExpression(SmallConf &node, bool precompute, const EvalContext &context);

} // namespace orb::config
