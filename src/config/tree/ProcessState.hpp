// The library's process-wide state, all of it in one place with one reset, and the scoped
// guards that change state for the length of a call and put it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// The slots of the compiled function runs in progress (eval/Compiled.cpp).
struct CompiledFrames;
struct CompiledFramesDeleter
{
  void operator()(CompiledFrames *frames) const noexcept;
};

// A loaded file's text held in pages of its own while a reader reads it: the reader gives
// back the pages behind it as it goes on (Cursor::doneBefore). The pages after the first one
// up to released are gone; the line at checkpoint is known, and lines are counted from there
// (the checkpoint is released once pages are gone).
struct PagedText
{
  const char *data = nullptr;
  std::size_t size = 0;
  std::size_t released = 0;
  std::size_t checkpoint = 0;
  unsigned checkpointLine = 1;
  // Where the reader next gives pages back: they go in steps, each a few calls at most.
  std::size_t nextRelease = 0;
};

struct ProcessState
{
  // Lookups make the nodes they miss (bunny_configuration_create_mode).
  bool createMode = false;
  // Names of the files being read, innermost last, and the search directories ("" is the
  // current one); neither is empty once a node exists.
  std::vector<std::string> fileRead;
  std::vector<std::string> filePath;
  // Files "@push" is loading whose arrays the reader appends to what is there instead of
  // replacing it; and search directories a directive added during the current load, taken
  // off when it ends.
  int justPushed = 0;
  int pathsToPop = 0;
  // Scopes, arrays and operands being read, across the files that directives nest inside
  // each other, so that the bound holds for the whole stack.
  unsigned readerDepth = 0;
  // Value reads nested through links, single elements and computed references.
  unsigned getterDepth = 0;
  // Counts every change to the named children of any node, so that a lookup may remember
  // what a name found for as long as no scope has changed.
  std::uint64_t scopeChanges = 0;
  // Nodes whose expression is being computed and functions being run, innermost last.
  std::vector<const SmallConf *> computing;
  // Computations, statements and calls nested in each other, and calls alone.
  unsigned evalDepth = 0;
  unsigned callDepth = 0;
  // Nodes a computation took out of the tree, deleted once the outermost one ends.
  std::vector<SmallConf *> buried;
  // Nodes copied by references and assignments since the outermost computation began.
  std::size_t copiedNodes = 0;
  // Statements, calls and computations that may still run, out of the budget given
  // (setExecutionBudget; none given: no limit).
  std::size_t budget = 0;
  std::size_t budgetGiven = 0;
  // Canonical names of the files being loaded, innermost last (include loops).
  std::vector<std::string> loading;
  // Files opened and bytes read since the outermost load or read began: directives that
  // load a file twice at each level would otherwise double the work with each file.
  std::size_t loadedFiles = 0;
  std::size_t loadedBytes = 0;
  // The directory tree directives are confined to; empty: anywhere.
  std::string directiveSandbox;
  // How far the last cursor counted the lines of its text: a cursor that a reader starts in
  // the middle of the same text (an embedded section or expression) counts on from there.
  const char *countedText = nullptr;
  std::size_t countedSize = 0;
  std::size_t countedTo = 0;
  unsigned countedLines = 1;
  // The texts being read in pages, innermost last; each load holds its own.
  std::vector<PagedText *> pagedTexts;
  // How far a reader goes on between two releases of its text's pages (tests make it
  // small), and the bytes given back since the last reset.
  std::size_t releaseStep = 256 * 1024;
  std::size_t releasedBytes = 0;
  // Every function runs on the statement walker (forceWalker).
  bool walkerForced = false;
  // Made at the first compiled run and kept for the next ones, so that a run does not
  // allocate its slots anew.
  std::unique_ptr<CompiledFrames, CompiledFramesDeleter> compiledFrames;
};

// Made on first use, so that a node a static initializer makes finds it made.
inline ProcessState &processState()
{
  static ProcessState state;
  return state;
}

// Puts the whole process-wide state back to its start (create mode off, one empty file
// name, one empty search directory, no sandbox, no budget, every counter at 0) and the log
// and error channels too: closed, short layout, no label filter. Test fixtures call it
// before and after each case.
void resetProcessState();

// Sets create mode for the guard's life, then puts the former mode back.
class CreateModeScope
{
 public:
  explicit CreateModeScope(bool on) : saved(processState().createMode)
  {
    processState().createMode = on;
  }
  ~CreateModeScope() { processState().createMode = saved; }
  CreateModeScope(const CreateModeScope &) = delete;
  CreateModeScope &operator=(const CreateModeScope &) = delete;

 private:
  bool saved;
};

// One more level on a nesting counter for the guard's life.
class NestingScope
{
 public:
  explicit NestingScope(unsigned &counter) : counter(counter) { ++counter; }
  ~NestingScope() { --counter; }
  NestingScope(const NestingScope &) = delete;
  NestingScope &operator=(const NestingScope &) = delete;
  bool deeperThan(unsigned bound) const { return counter > bound; }

 private:
  unsigned &counter;
};

} // namespace orb::config
