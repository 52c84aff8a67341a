// The one formatter of report lines. Every operation of the library writes one line when it
// succeeds (log channel) or fails (error channel, with the text of errno), in the complete or
// the short layout, when the channel is open and the label filter accepts its labels.
#pragma once

namespace orb::config
{

inline constexpr const char *kLabelsResource = "ressource,configuration";
inline constexpr const char *kLabelsLookup = "configuration";
inline constexpr const char *kLabelsSyntax = "configuration,syntax";
inline constexpr const char *kLabelsResourceSyntax = "ressource,configuration,syntax";

// Whether a line with these labels would be written; lets callers skip building details.
bool reportWanted(bool success, const char *labels);

// Writes the line; errno is left as it was. source and line name the reporting code.
void report(bool success, const char *labels, const char *source, int line, const char *details,
            ...) __attribute__((format(printf, 5, 6)));

// A syntax error of a reader: sets errno to 10001 and writes the failure line.
void reportSyntax(const char *labels, const char *source, int line, const char *details, ...)
    __attribute__((format(printf, 4, 5)));

// A warning of a reader: the read goes on. Written on the error channel, errno untouched.
void reportWarning(const char *labels, const char *source, int line, const char *details, ...)
    __attribute__((format(printf, 4, 5)));

// Keeps the error channel closed while it lives: a failure that is an answer (whether a
// node exists, a computation tried ahead of the run) reports nothing.
class Quiet
{
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

 private:
  int saved;
};

} // namespace orb::config

// Arguments are only evaluated when the line is written.
#define ORB_REPORT(success, labels, ...)                                                           \
  do                                                                                               \
  {                                                                                                \
    if (::orb::config::reportWanted((success), (labels)))                                          \
      ::orb::config::report((success), (labels), __FILE__, __LINE__, __VA_ARGS__);                 \
  } while (0)
#define ORB_REPORT_SYNTAX(labels, ...)                                                             \
  ::orb::config::reportSyntax((labels), __FILE__, __LINE__, __VA_ARGS__)
