// The CSV dialect: rows on lines, cells separated by ";", each cell a value of the data
// language up to its stop character (a bare word is a string), "@" a directive. A line
// break is LF, CR LF or a lone CR. The same content is the "[CSV" section of Rivode files,
// which a "]" ends.
#include <cerrno>

#include "config/Directives.hpp"
#include "config/Expression.hpp"
#include "config/FormatReaders.hpp"
#include "config/FormatValues.hpp"
#include "config/Report.hpp"

namespace orb::config
{

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

// Thrown by error to unwind out of nested reading; run turns it into a false result.
struct Failure
{
};

class CsvReader
{
 public:
  // With no file given, the last entry of SmallConf::file_read is used, or an empty name when that
  // list is empty.
  CsvReader(std::string_view code, std::size_t pos, const char *file)
      : code(code), pos(pos), file(file                           ? file
                                   : SmallConf::file_read.empty() ? ""
                                                                  : SmallConf::file_read.back())
  {
  }

  std::string_view code;
  std::size_t pos;

  // content -> {row line-break} [row]; row -> [cell {";" cell}]
  void content(SmallConf &node)
  {
    target = &node;
    node.kind = SmallConf::kArray;
    // While SmallConf::just_pushed is positive, one count is taken and the node keeps its
    // elements; otherwise the former elements are removed, last first.
    if (SmallConf::just_pushed > 0)
      --SmallConf::just_pushed;
    else
      while (!node.elements.empty())
        node.Remove(static_cast<unsigned>(node.elements.size() - 1));
    // Every line makes a row, and a blank line makes an empty one. For example, "a;b\n\nc" gives
    // [a, b], [] and [c], while a final line break adds no row. A "]" ends the content and is left
    // for the caller.
    for (unsigned row = 0; pos < code.size() && code[pos] != ']'; ++row)
    {
      SmallConf &cells = made(appendElement(node), row, 0);
      cells.kind = SmallConf::kArray;
      text::skipInline(code, pos);
      if (!lineEnds())
        for (unsigned column = 0;; ++column)
        {
          text::skipInline(code, pos);
          cell(made(appendElement(cells), row, column), row, column);
          text::skipInline(code, pos);
          // A cell followed by anything but ";" ends the row.
          if (pos >= code.size() || code[pos] != ';')
            break;
          ++pos;
        }
      // CR LF counts as one break, and a lone CR or LF also counts as one.
      if (pos < code.size() && code[pos] == '\r')
        ++pos;
      if (pos < code.size() && code[pos] == '\n')
        ++pos;
    }
  }

 private:
  std::string file;

  bool lineEnds() const
  {
    return pos >= code.size() || code[pos] == '\n' || code[pos] == '\r' || code[pos] == ']';
  }

  // Reports with the zero-based row and column, then unwinds to run.
  [[noreturn]] void error(const char *message, unsigned row, unsigned column)
  {
    ORB_REPORT_SYNTAX(kLabelsSyntax, "%.*s code, %p config -> %p (%s line %u, column %u)",
                      shownCode(code), code.data(), static_cast<void *>(target), nullptr, message,
                      row, column);
    throw Failure{};
  }

  SmallConf &made(SmallConf *node, unsigned row, unsigned column)
  {
    if (node == nullptr)
      error(errno == E2BIG ? "Too many rows or cells were found on" : "Memory was exhausted on",
            row, column);
    return *node;
  }

  // cell -> directive | stop-value
  void cell(SmallConf &node, unsigned row, unsigned column)
  {
    // "@" followed by a quote is a value rather than a directive.
    if (pos < code.size() && code[pos] == '@' && !(pos + 1 < code.size() && code[pos + 1] == '"'))
    {
      const text::Read read = readDirective(code, pos, node, *node.root(), text::skipInline,
                                            kTernary, false, file.c_str(), true);
      if (read == kError)
        error("Cannot load required file from", row, column);
      // kAbsent falls through: the same text is read as a plain value.
      if (read == kDone)
        return;
    }
    // A value stops at ";" or "]"; line breaks are handled by content.
    static constexpr StopValue rule{";]", '\0', true, true};
    if (readStopValue(code, pos, node, rule) != kDone)
      error("A correct value was expected on", row, column);
  }

  SmallConf *target = nullptr;
};

bool run(CsvReader &reader, SmallConf &node)
{
  CreateModeOn createMode;
  try
  {
    reader.content(node);
    return true;
  }
  catch (const Failure &)
  {
    return false;
  }
  catch (const std::bad_alloc &)
  {
    // An allocation failure inside the tree is reported to callers through errno, like the
    // reader's own failures.
    errno = ENOMEM;
    return false;
  }
}

} // namespace

text::Read readCsvContent(std::string_view code, std::size_t &pos, SmallConf &node,
                          const char *file)
{
  CsvReader reader(code, pos, file);
  if (!run(reader, node))
    return kError;
  // The caller's pos advances only on success; after a failure it stays where the read began.
  pos = reader.pos;
  return kDone;
}

bool readCsv(std::string_view code, const char *file, SmallConf &root)
{
  CsvReader reader(code, 0, file);
  const bool ok = run(reader, root);
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p", shownCode(code), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

} // namespace orb::config
