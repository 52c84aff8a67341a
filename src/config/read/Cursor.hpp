// A reader's place in a text: the position, the line counted as the position advances,
// small helpers that look at and consume what is there, and fail(), the one way a reader
// reports a syntax error: it adds the file and the line itself. The reader of every format
// is written on a cursor, as grammar functions that take it first.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "config/eval/Evaluate.hpp"
#include "config/tree/Origin.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SyntaxError.hpp"
#include "base/textread.h"

namespace orb::config
{

// The name a text is reported under: file, or else the file being read.
inline std::string readingFile(const char *file)
{
  return file ? file : processState().fileRead.empty() ? "" : processState().fileRead.back();
}

// The text read in pages that starts at data, or null (a text read from memory).
inline PagedText *pagedText(const char *data)
{
  for (PagedText *text : processState().pagedTexts)
    if (text->data == data)
      return text;
  return nullptr;
}

// Moves a line count (from 0, line 1) on to the checkpoint of the paged text that code
// starts, when it lies at or before pos; the loader installs it for text::whichLine.
void pagedLineStart(std::string_view code, std::size_t pos, std::size_t &from, unsigned &line);

class Cursor
{
 public:
  // file names the text in reports.
  Cursor(std::string_view code, std::string file, std::size_t pos = 0)
      : code(code), pos(pos), file_(std::move(file)), paged_(pagedText(code.data()))
  {
    // A read from the start is a new text, though it may lie where an old one was.
    if (pos == 0)
      processState().countedText = nullptr;
  }

  const std::string_view code;
  std::size_t pos;

  const std::string &file() const { return file_; }
  bool atEnd() const { return pos >= code.size(); }
  // The character offset places ahead; '\0' past the end.
  char peek(std::size_t offset = 0) const
  {
    return pos + offset < code.size() ? code[pos + offset] : '\0';
  }
  bool at(char c) const { return pos < code.size() && code[pos] == c; }
  bool ahead(std::string_view token) const { return code.substr(pos).starts_with(token); }
  std::string_view rest() const { return code.substr(pos); }
  bool eat(char c)
  {
    if (!at(c))
      return false;
    ++pos;
    return true;
  }
  bool eat(std::string_view token)
  {
    if (!ahead(token))
      return false;
    pos += token.size();
    return true;
  }
  // token as a whole word: not followed by a letter, a digit or "_".
  bool eatWord(std::string_view word) { return text::readWord(code, pos, word); }

  // Blanks, line breaks and comments ("'" to the end of the line, "[*" to "*]").
  void skip()
  {
    // Most tokens follow each other without a separator: answer those without a call.
    if (pos < code.size())
    {
      const char c = code[pos];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\'' && c != '[')
        return;
    }
    text::skipSeparators(code, pos);
  }
  // Spaces and tabs only.
  void skipInline() { text::skipInline(code, pos); }

  // 1 plus the line breaks (LF, or CR not followed by LF) before the position.
  unsigned line() { return lineAt(pos); }
  unsigned lineAt(std::size_t where)
  {
    // Every node asks its line, and most stand on the line of the one before: an ask short
    // of the next line break, in the same block, is answered without counting.
    if (where >= counted_ && where <= clear_ && where / kKeepEvery == counted_ / kKeepEvery)
    {
      counted_ = where;
      return lines_;
    }
    return countLines(where);
  }

  // Said by a reader where nothing before the position is looked at again, not even a
  // character back: a text read in pages gives back those well behind it.
  void doneBefore()
  {
    if (paged_ != nullptr && pos >= paged_->nextRelease)
      giveBack();
  }

  // Reports kind at the current line (a warning goes on; an error throws SyntaxFailure).
  [[noreturn]] void fail(SyntaxError kind, const SyntaxDetail &detail = {})
  {
    failAt(kind, line(), detail);
  }
  // Records the current line and the cursor's file as the place the node was written.
  void stamp(SmallConf &node)
  {
    if (!fileKnown_)
    {
      fileIndex_ = originIndex(file_);
      fileKnown_ = true;
    }
    node.line = line();
    node.origin = fileIndex_;
  }

  [[noreturn]] void failAt(SyntaxError kind, unsigned line, const SyntaxDetail &detail = {});
  void warnAt(SyntaxError kind, unsigned line, const SyntaxDetail &detail = {});
  // Consumes c, or fails with kind.
  void expect(char c, SyntaxError kind, const SyntaxDetail &detail = {})
  {
    if (!eat(c))
      fail(kind, detail);
  }

 private:
  // The count a cursor leaves for the ones started later inside the same text is kept once a
  // block of this many bytes, not at every call.
  static constexpr std::size_t kKeepEvery = 4096;

  unsigned countLines(std::size_t where);
  void giveBack();

  std::string file_;
  PagedText *const paged_;
  // Lines are asked for at increasing positions nearly always: count on from the last one.
  std::size_t counted_ = 0;
  unsigned lines_ = 1;
  // No line break lies in [counted_, clear_) when clear_ is past counted_.
  std::size_t clear_ = 0;
  std::uint16_t fileIndex_ = 0;
  bool fileKnown_ = false;
};

// One more level of scopes, arrays, lists, tables or markups for the guard's life, counted
// across the files that directives load inside each other; past kMaxDepth the read fails.
class Nesting
{
 public:
  explicit Nesting(Cursor &cursor) : scope(processState().readerDepth)
  {
    if (scope.deeperThan(kMaxDepth))
      cursor.fail(SyntaxError::kTooDeep);
  }

 private:
  NestingScope scope;
};

// Runs one read with create mode on: a syntax error it reported (kept in failure when asked)
// or memory running out (errno ENOMEM) makes it false. A read is one level of work in
// progress: what it takes out of the tree, or a file one of its directives loads does, is
// deleted only once the outermost level is over, so the nodes a reader is still inside of
// stay valid (the reading goes on into them, out of the tree).
template <typename Body>
bool guardedRead(Body body, SyntaxFailure *failure = nullptr)
{
  EvalLevel level;
  CreateModeScope createMode(true);
  try
  {
    body();
    return true;
  }
  catch (const SyntaxFailure &caught)
  {
    if (failure)
      *failure = caught;
    return false;
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
    return false;
  }
}

} // namespace orb::config
