// Rivode programs as the program reader compiles them and the runner runs them: statements
// holding their expressions, and the compiled function a node keeps. Running a function
// computes expressions, and expressions call functions: the one recursion between the two
// halves of this layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/eval/Compiled.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config
{

using Holder = std::unique_ptr<SmallConf>;

// ORDER: the statement kinds of the format.
enum class StatementKind : std::uint8_t
{
  kInstruction,
  kIf,
  kElseIf,
  kElse,
  kPrintOut,
  kPrintError,
  kWhile,
  kFor,
  kRepeat,
  kDo,
  kBreak,
  kContinue,
  kReturn,
  kBrake,
  kLink,
  kWith,
  kSelect,
  kBuild,
  kDelete,
  kCase, // one case of a Select, kept in its body
};

struct Statement
{
  StatementKind kind = StatementKind::kInstruction;
  // The instruction, condition, loop start, value, or (With, Build, Delete) an address.
  Holder first;
  Holder second;                        // For: the condition; Build: the value
  Holder third;                         // For: the step
  std::vector<Holder> list;             // print values
  std::vector<Statement> body;          // Select: its cases
  std::unique_ptr<Statement> otherwise; // If and Else If: the Else or Else If part
  std::string file;
  unsigned line = 0;
};

using Body = std::vector<Statement>;

struct Function
{
  Body body;
  // The declared variables with their declared values; each call starts from a copy.
  std::unique_ptr<SmallConf> variables{new SmallConf};
  // Copies of the body for calls made while the function runs (recursion), one per level,
  // so that the values a statement keeps are never shared between two runs.
  std::vector<std::unique_ptr<Body>> spare;
  unsigned running = 0;
  // The compiled form, made at the first call; null when the body does not compile.
  CompiledPtr compiled;
  bool compileTried = false;
};

// Runs the compiled function of node with its parameters already bound, the contexts
// being root, outer (the function node) and the parameters; result receives a deep copy
// of the function's value. False with errno set and a report when a statement fails.
bool runFunction(SmallConf &node, SmallConf &parameters, const EvalContext &context,
                 SmallConf &result);

// Runs node's function for bunny_configuration_execute, with the given parameters (null:
// none); the node receives the function's value.
bool executeFunction(SmallConf &node, SmallConf *parameters);

// Runs the programs of a subtree (the node's function or expression, then its children
// and elements); parameters and context may be null.
bool executeNode(SmallConf &node, SmallConf *parameters, SmallConf *context);

} // namespace orb::config
