// Report lines in their two layouts.
#include "config/tree/Report.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/tree/SmallConf.hpp"
#include "base/log.h"

namespace orb::config
{

namespace
{

const char *baseName(const char *path)
{
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void vwrite(bool success, const char *labels, const char *source, int line, const char *details,
            va_list args)
{
  // errno is saved first because the formatting and writing below may change it. Failure lines
  // name the saved error, and restoring it lets the caller still see the original error.
  int saved = errno;
  int fd = success ? bunny_get_log_descriptor() : bunny_get_error_descriptor();
  char text[1024];
  // Details longer than 1023 characters are cut off.
  std::vsnprintf(text, sizeof(text), details, args);
  // The short layout prints only the error and the text. The complete one adds the labels, the
  // time in seconds, the source file's base name and the line.
  if (!gl_complete_log)
  {
    if (success)
      bunny_dprintf(fd, "%s.\n", text);
    else
      bunny_dprintf(fd, "%s - %s.\n", bunny_strerror(saved), text);
  }
  else
  {
    unsigned long now = static_cast<unsigned long>(std::time(nullptr));
    if (success)
      bunny_dprintf(fd, "LOG     [%s][%016lu][%16s:%d][%s].\n", labels, now, baseName(source), line,
                    text);
    else
      bunny_dprintf(fd, "FAILURE [%s][%016lu][%16s:%d][%s][%s]\n", labels, now, baseName(source),
                    line, bunny_strerror(saved), text);
  }
  errno = saved;
}

} // namespace

bool reportWanted(bool success, const char *labels)
{
  // A line is worth building only when its channel's descriptor is open (0 or more) and the labels
  // pass the filter.
  int fd = success ? bunny_get_log_descriptor() : bunny_get_error_descriptor();
  return fd >= 0 && bunny_filter_label(labels);
}

// Writes without checking reportWanted itself.
void report(bool success, const char *labels, const char *source, int line, const char *details,
            ...)
{
  va_list args;
  va_start(args, details);
  vwrite(success, labels, source, line, details, args);
  va_end(args);
}

void reportSyntax(const char *labels, const char *source, int line, const char *details, ...)
{
  // errno is set even when the report is filtered out, so a caller always sees a syntax error.
  errno = kSyntaxError;
  if (!reportWanted(false, labels))
    return;
  va_list args;
  va_start(args, details);
  vwrite(false, labels, source, line, details, args);
  va_end(args);
}

void reportWarning(const char *labels, const char *source, int line, const char *details, ...)
{
  if (!reportWanted(false, labels))
    return;
  const int saved = errno;
  const int fd = bunny_get_error_descriptor();
  char text[1024];
  va_list args;
  va_start(args, details);
  std::vsnprintf(text, sizeof(text), details, args);
  va_end(args);
  if (gl_complete_log)
    bunny_dprintf(fd, "WARNING [%s][%016lu][%16s:%d][%s]\n", labels,
                  static_cast<unsigned long>(std::time(nullptr)), baseName(source), line, text);
  else
    bunny_dprintf(fd, "Warning - %s.\n", text);
  errno = saved;
}

// While a Quiet lives, the error descriptor is -1, so reportWanted(false, ...) refuses every
// failure and warning; the destructor restores the saved descriptor.
Quiet::Quiet() : saved(bunny_get_error_descriptor())
{
  bunny_set_error_descriptor(-1);
}

Quiet::~Quiet()
{
  bunny_set_error_descriptor(saved);
}

} // namespace orb::config
