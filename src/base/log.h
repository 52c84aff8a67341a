/*
** log.h: the log and error channels. A channel is a file descriptor; -1 (the start)
** closes it. Library operations write one line per outcome through bunny_dprintf, after
** asking bunny_filter_label whether their labels pass the filter.
*/
#ifndef ORB_BASE_LOG_H
#define ORB_BASE_LOG_H

#include <stdbool.h>

/* The channels and the error texts are part of the configuration library's public interface
** (config/configuration.h declares them too): a shared build exports them. */
#define ORB_LOG_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C"
{
#endif

  /* Layout of report lines: true for the complete one (word, labels, time, source, details),
  ** false for the short one (details only). Starts false. */
  extern bool gl_complete_log;

  ORB_LOG_API void bunny_set_log_descriptor(int fd);
  ORB_LOG_API void bunny_set_error_descriptor(int fd);
  ORB_LOG_API int bunny_get_log_descriptor(void);
  ORB_LOG_API int bunny_get_error_descriptor(void);
  ORB_LOG_API void bunny_set_log_mode(bool complete);

  /* Sets the label filter: words separated by commas or spaces; null or "" accepts every
  ** report. The text is copied. */
  ORB_LOG_API void bunny_set_log_filter(const char *filter);

  /* Whether a report with these labels (comma-separated, as "ressource,configuration") is
  ** written: true with an empty filter, else when a word of the filter equals one of the
  ** labels as a whole ("config" does not select "configuration"). */
  bool bunny_filter_label(const char *labels);

  /* printf onto a descriptor; nothing happens for a negative one. Answers the bytes written
  ** or -1. */
  int bunny_dprintf(int fd, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

  /* The text of an errno value: the project's own codes 10001 to 10006, else the system's. */
  ORB_LOG_API const char *bunny_strerror(int error);

#ifdef __cplusplus
}
#endif

#endif
