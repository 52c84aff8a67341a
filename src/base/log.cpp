// Log and error channels, the label filter and the library's own error texts.
#include "base/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Defined outside the anonymous namespace so that the header's extern declaration can reach it; in
// this file only bunny_set_log_mode writes it.
bool gl_complete_log = false;

namespace
{

// -1 keeps the channel closed: bunny_dprintf writes nothing for a negative descriptor, so reports
// are dropped until a setter installs one.
int log_fd = -1;
int error_fd = -1;
// Owned copies of the words, so the caller's filter text need not outlive bunny_set_log_filter;
// empty lets every label pass.
std::vector<std::string> filter_words;

bool isSeparator(char c)
{
  return c == ',' || c == ' ' || c == '\t';
}

// Calls visit on every word of text between separators; stops when visit answers true.
template <typename Visit>
bool anyWord(std::string_view text, Visit visit)
{
  std::size_t pos = 0;
  while (pos < text.size())
  {
    // Separator runs are skipped before each word, so "a,, b" visits only "a" and "b" and an empty
    // word is never visited.
    while (pos < text.size() && isSeparator(text[pos]))
      ++pos;
    std::size_t end = pos;
    while (end < text.size() && !isSeparator(text[end]))
      ++end;
    if (end > pos && visit(text.substr(pos, end - pos)))
      return true;
    pos = end;
  }
  return false;
}

} // namespace

extern "C"
{

  void bunny_set_log_descriptor(int fd)
  {
    log_fd = fd;
  }
  void bunny_set_error_descriptor(int fd)
  {
    error_fd = fd;
  }
  int bunny_get_log_descriptor(void)
  {
    return log_fd;
  }
  int bunny_get_error_descriptor(void)
  {
    return error_fd;
  }
  void bunny_set_log_mode(bool complete)
  {
    gl_complete_log = complete;
  }

  void bunny_set_log_filter(const char *filter)
  {
    // Cleared first, so a null filter, "" or a text of separators only all go back to accepting
    // every report.
    filter_words.clear();
    if (filter == nullptr)
      return;
    anyWord(filter,
            [](std::string_view word)
            {
              filter_words.emplace_back(word);
              // Answering false makes anyWord walk the whole filter, collecting each word.
              return false;
            });
  }

  bool bunny_filter_label(const char *labels)
  {
    if (filter_words.empty())
      return true;
    // A non-empty filter rejects a report with no labels.
    if (labels == nullptr)
      return false;
    // Labels split on the filter's separators, spaces and tabs as well as commas; with filter
    // "config,render", labels "ressource,configuration" fail, since no word equals a label.
    return anyWord(labels,
                   [](std::string_view label)
                   {
                     for (const std::string &word : filter_words)
                       if (label == word)
                         return true;
                     return false;
                   });
  }

  int bunny_dprintf(int fd, const char *fmt, ...)
  {
    if (fd < 0)
      return -1;
    va_list args;
    va_start(args, fmt);
    int written = vdprintf(fd, fmt, args);
    va_end(args);
    return written;
  }

  const char *bunny_strerror(int error)
  {
    static const char *const texts[] = {
        "Syntax error encountered",
        "Bad address or variable",
        "Type mismatch",
        "Container is empty and cannot supply any value",
        "Duplication of the stored element failed.",
        "Cannot find requested element",
    };
    // Codes map in order onto the table: 10003 gives texts[2], "Type mismatch"; any other value
    // goes to std::strerror.
    if (error >= 10001 && error <= 10006)
      return texts[error - 10001];
    return std::strerror(error);
  }

} // extern "C"
