// The CSV dialect: rows on lines, cells separated by ";", each cell a value of the data
// language up to its stop character (a bare word is a string), "@" a directive. A line
// break is LF, CR LF or a lone CR. The same content is the "[CSV" section of Rivode files,
// which a "]" ends. Grammar functions on a cursor; a syntax error throws SyntaxFailure once
// reported, and the entry points catch it.
#include <cerrno>

#include "config/eval/Expression.hpp"
#include "config/read/Cursor.hpp"
#include "config/read/Directive.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/FormatValues.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using enum SyntaxError;
using text::kAbsent;
using text::kDone;
using text::kError;

// The cursor and the node the content is read into; whole when the text is all CSV, not a
// section of a text in another format, whose reader may look back at what came before.
struct CsvReader : Cursor
{
  CsvReader(std::string_view code, std::size_t pos, const char *file, SmallConf &target,
            bool whole)
      : Cursor(code, readingFile(file), pos), target(target), whole(whole)
  {
  }

  SmallConf &target;
  const bool whole;
};

// The errors of a cell, in their own line layout, with the row and cell counted from 0.
[[noreturn]] void cellFail(CsvReader &r, SyntaxError kind, unsigned row, unsigned column)
{
  const SyntaxRow &entry = syntaxRow(kind);
  errno = entry.error;
  const std::string cell = std::to_string(column);
  ORB_REPORT(false, entry.labels, "%.*s code, %p config -> %p (%s)", shownCode(r.code),
             r.code.data(), static_cast<void *>(&r.target), nullptr,
             syntaxMessage(kind, r.file(), row, {.token = cell, .opened = 0}).c_str());
  throw SyntaxFailure{kind, r.line()};
}

SmallConf &made(CsvReader &r, SmallConf *node, unsigned row, unsigned column)
{
  if (node == nullptr && errno == E2BIG)
    cellFail(r, kCsvTooLong, row, column);
  if (node == nullptr)
    r.fail(kMemoryExhausted);
  r.stamp(*node);
  return *node;
}

bool lineEnds(const CsvReader &r)
{
  return r.atEnd() || r.at('\n') || r.at('\r') || r.at(']');
}

// cell -> directive | stop-value
void cell(CsvReader &r, SmallConf &node, unsigned row, unsigned column)
{
  if (r.at('@') && r.peek(1) != '"')
  {
    const text::Read read = readDirective(r.code, r.pos, node, *node.root(), text::skipInline,
                                          kTernary, false, r.file().c_str(), true);
    if (read == kError)
      cellFail(r, kCsvDirectiveFailed, row, column);
    if (read == kDone)
      return;
  }
  static constexpr StopValue rule{";]", '\0', true, true};
  if (readStopValue(r.code, r.pos, node, rule) != kDone)
    cellFail(r, kCsvValueExpected, row, column);
}

// content -> {row line-break} [row]; row -> [cell {";" cell}]
// A line break is LF, CR LF or a lone CR; a "]" ends the content.
void content(CsvReader &r)
{
  SmallConf &node = r.target;
  node.kind = SmallConf::kArray;
  if (processState().justPushed > 0)
    --processState().justPushed;
  else
    clearElements(node);
  for (unsigned row = 0; !r.atEnd() && !r.at(']'); ++row)
  {
    if (r.whole)
      r.doneBefore();
    SmallConf &cells = made(r, appendElement(node), row, 0);
    cells.kind = SmallConf::kArray;
    r.skipInline();
    if (!lineEnds(r))
      for (unsigned column = 0;; ++column)
      {
        r.skipInline();
        cell(r, made(r, appendElement(cells), row, column), row, column);
        r.skipInline();
        if (!r.eat(';'))
          break;
      }
    r.eat('\r');
    r.eat('\n');
  }
}

// Reads the content with create mode on; a reported failure becomes false.
bool run(CsvReader &r)
{
  return guardedRead([&] { content(r); });
}

} // namespace

text::Read readCsvContent(std::string_view code, std::size_t &pos, SmallConf &node,
                          const char *file)
{
  CsvReader r(code, pos, file, node, false);
  if (!run(r))
    return kError;
  pos = r.pos;
  return kDone;
}

// A whole CSV text. It ends at a "]" as a "[CSV" section does; what follows the "]", unless
// blanks, is told in a warning, so that nothing is dropped without a word.
bool readCsv(std::string_view code, const char *file, SmallConf &root)
{
  CsvReader r(code, 0, file, root, true);
  const bool ok = run(r);
  if (ok && r.at(']'))
  {
    const unsigned line = r.line();
    ++r.pos;
    text::skipSpace(r.code, r.pos);
    if (!r.atEnd())
      r.warnAt(kTextAfterEnd, line);
  }
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p", shownCode(code), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

} // namespace orb::config
