// The cursor's line count and its reports.
#include "config/read/Cursor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "config/tree/Report.hpp"
#include "base/file.h"

namespace orb::config
{

namespace
{

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// 0x80 in each byte of word equal to c, 0 in the others; exact, unlike the shorter test
// that may mark the byte above a match.
std::uint64_t bytesEqual(std::uint64_t word, char c)
{
  constexpr std::uint64_t kLow7 = 0x7F * kEveryByte;
  const std::uint64_t x = word ^ (static_cast<unsigned char>(c) * kEveryByte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

bool isBreak(std::string_view code, std::size_t k)
{
  return code[k] == '\n' || (code[k] == '\r' && (k + 1 >= code.size() || code[k + 1] != '\n'));
}

// The line breaks in code[from, to). Counted eight bytes at a time: every node a reader makes
// asks its line, so this runs over the whole text; a block with a CR is looked at byte by byte.
unsigned countBreaks(std::string_view code, std::size_t from, std::size_t to)
{
  std::uint64_t breaks = 0;
  std::size_t k = from;
  for (; k + 8 <= to; k += 8)
  {
    std::uint64_t word;
    std::memcpy(&word, code.data() + k, 8);
    if (bytesEqual(word, '\r') != 0)
    {
      for (std::size_t b = k; b < k + 8; ++b)
        breaks += isBreak(code, b) ? 1 : 0;
      continue;
    }
    // Each match is one bit at the top of its byte: moved to the bottom, the bytes add up
    // in the top byte of the product.
    breaks += ((bytesEqual(word, '\n') >> 7) * kEveryByte) >> 56;
  }
  for (; k < to; ++k)
    breaks += isBreak(code, k) ? 1 : 0;
  return static_cast<unsigned>(breaks);
}

// Where the 8-byte block that holds the first LF or CR from pos starts (pos itself when the
// break lies in the first bytes looked at); the end of the code when there is none.
std::size_t blockBefore(std::string_view code, std::size_t pos)
{
  std::size_t k = pos;
  for (; k + 8 <= code.size(); k += 8)
  {
    std::uint64_t word;
    std::memcpy(&word, code.data() + k, 8);
    if ((bytesEqual(word, '\n') | bytesEqual(word, '\r')) != 0)
      return k;
  }
  while (k < code.size() && code[k] != '\n' && code[k] != '\r')
    ++k;
  return k;
}

} // namespace

unsigned Cursor::countLines(std::size_t where)
{
  const std::size_t end = std::min(where, code.size());
  if (end < counted_)
  {
    counted_ = 0;
    lines_ = 1;
    clear_ = 0;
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
  // Text before a paged text's checkpoint may be gone: the count starts there at the latest.
  if (paged_ != nullptr && paged_->checkpoint > counted_ && paged_->checkpoint <= end)
  {
    counted_ = paged_->checkpoint;
    lines_ = paged_->checkpointLine;
  }
  const std::size_t from = counted_;
  lines_ += countBreaks(code, std::clamp(clear_, counted_, end), end);
  counted_ = end;
  clear_ = blockBefore(code, end);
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

void Cursor::giveBack()
{
  PagedText &text = *paged_;
  text.nextRelease = pos + processState().releaseStep;
  // The page before the position stays, with the first one, which reports show.
  const std::size_t page = bunny_file_page_size();
  if (code.size() != text.size || pos < 2 * page)
    return;
  const std::size_t to = (pos - page) / page * page;
  if (to <= text.released)
    return;
  const unsigned line = lineAt(pos) - countBreaks(code, to, pos);
  bunny_release_file_pages(const_cast<char *>(text.data), text.released, to);
  processState().releasedBytes += to - text.released;
  text.released = to;
  text.checkpoint = to;
  text.checkpointLine = line;
}

void pagedLineStart(std::string_view code, std::size_t pos, std::size_t &from, unsigned &line)
{
  const PagedText *text = pagedText(code.data());
  if (text != nullptr && text->checkpoint <= pos)
  {
    from = text->checkpoint;
    line = text->checkpointLine;
  }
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
