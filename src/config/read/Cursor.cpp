// The cursor's line count and its reports.
#include "config/read/Cursor.hpp"

#include <algorithm>
#include <cerrno>

#include "config/tree/Report.hpp"

namespace orb::config
{

unsigned Cursor::lineAt(std::size_t where)
{
  // The count a cursor leaves for the ones started later inside the same text is kept once a
  // block of this many bytes, not at every call: every node asks its line.
  constexpr std::size_t kKeepEvery = 4096;
  const std::size_t end = std::min(where, code.size());
  if (end < counted_)
  {
    counted_ = 0;
    lines_ = 1;
  }
  if (counted_ == 0)
  {
    const ProcessState &state = processState();
    if (state.countedText == code.data() && state.countedSize == code.size() &&
        state.countedTo <= end)
    {
      counted_ = state.countedTo;
      lines_ = state.countedLines;
    }
  }
  const std::size_t from = counted_;
  for (std::size_t k = counted_; k < end; ++k)
    if (code[k] == '\n' || (code[k] == '\r' && (k + 1 >= code.size() || code[k + 1] != '\n')))
      ++lines_;
  counted_ = end;
  if (from / kKeepEvery != end / kKeepEvery)
  {
    ProcessState &state = processState();
    state.countedText = code.data();
    state.countedSize = code.size();
    state.countedTo = counted_;
    state.countedLines = lines_;
  }
  return lines_;
}

void Cursor::failAt(SyntaxError kind, unsigned line, const SyntaxDetail &detail)
{
  const SyntaxRow &row = syntaxRow(kind);
  if (row.error != 0)
    errno = row.error;
  if (*row.text != '\0' && reportWanted(false, row.labels))
    report(false, row.labels, __FILE__, __LINE__, "%s",
           syntaxMessage(kind, file_, line, detail).c_str());
  throw SyntaxFailure{kind, line};
}

void Cursor::warnAt(SyntaxError kind, unsigned line, const SyntaxDetail &detail)
{
  const SyntaxRow &row = syntaxRow(kind);
  if (reportWanted(false, row.labels))
    reportWarning(row.labels, __FILE__, __LINE__, "%s",
                  syntaxMessage(kind, file_, line, detail).c_str());
}

} // namespace orb::config
