/*
** configuration.h: the public, C-style face of the configuration library.
** A configuration is a tree of nodes handed out as opaque t_bunny_configuration handles.
** Every operation sets errno on failure (system values, or the BE_ values below, whose texts
** bunny_strerror gives) and writes one report line on the log channel when it succeeds, or on
** the error channel when it fails; both channels start closed (see the end of this header).
*/
#ifndef ORB_CONFIG_CONFIGURATION_H
#define ORB_CONFIG_CONFIGURATION_H

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

/* Marks what the library offers; built as a shared library it hides everything else. */
#define ORB_CONFIG_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C"
{
#endif

  /* A node of a configuration tree (an orb::config::SmallConf underneath). */
  typedef void t_bunny_configuration;

  /* The library's own errno values, beyond the system's; bunny_strerror gives their texts. */
  typedef enum e_bunny_configuration_error
  {
    BE_SYNTAX_ERROR = 10001,
    BE_BAD_ADDRESS = 10002,
    BE_TYPE_MISMATCH = 10003,
    BE_EMPTY_CONTAINER = 10004,
    BE_DUPLICATION_FAILED = 10005,
    BE_NOT_FOUND = 10006
  } t_bunny_configuration_error;

  /* ---------------------------------------------------------------------------------------
  ** Formats and loading
  */

  /* Row indexes of the format table; bunny_which_format answers BC_CUSTOM when no file-name
  ** ending matches. Indexes from BC_CUSTOM on go to gl_bunny_my_read_configuration. */
  typedef enum e_bunny_configuration_type
  {
    BC_INI = 0,
    BC_DABSIC = 1,
    BC_DABSEQ = 2,
    BC_DABFUN = 3,
    BC_EXPR = 4,
    BC_XML = 5,
    BC_LUA = 6,
    BC_CSV = 7,
    BC_JSON = 8,
    BC_LISP = 9,
    BC_TEXT = 10,
    BC_DATA = 11,
    BC_CUSTOM = 12
  } t_bunny_configuration_type;

  /* Format of a file from the ending of its name (case-sensitive), or BC_CUSTOM. */
  ORB_CONFIG_API int bunny_which_format(const char *file_name);

  /* Loads a file found on the search list into config (or into a new tree when config is
  ** null). For BC_TEXT up to three more C strings may follow: the insertion mark, the
  ** terminator and the line mark of the text-block reader. The function cannot count them,
  ** so the list ends at the first null or empty string: pass all three, or end it with one
  ** ("" alone reads the whole file as it is). Other formats read no extra argument.
  ** A file that is already being loaded (included by itself, directly or not) fails with
  ** ELOOP. Null on failure. */
  ORB_CONFIG_API t_bunny_configuration *
  bunny_load_configuration(int format, const char *file_name, t_bunny_configuration *config, ...);

  /* Parses text held in memory (not BC_DATA). Null on failure; a tree made by this call is
  ** deleted then, a tree given by the caller keeps what was read before the error. */
  ORB_CONFIG_API t_bunny_configuration *bunny_read_configuration(int format, const char *code,
                                                                 t_bunny_configuration *config);

  /* Reader for format indexes BC_CUSTOM and above; null by default. */
  typedef t_bunny_configuration *(*t_bunny_my_read_configuration)(int format, const char *code,
                                                                  t_bunny_configuration *config);
  ORB_CONFIG_API extern t_bunny_my_read_configuration gl_bunny_my_read_configuration;

  /* Finds a readable file on the search list, last directory first; writes its full name
  ** into out (len bytes) and answers true. */
  ORB_CONFIG_API bool bunny_configuration_resolve_path(const char *file_name, char *out,
                                                       size_t len);

  /* Confines the files that loads open (the file named here and every file its directives
  ** pull in) to the tree under directory, compared by canonical name, so that neither "..",
  ** an absolute name nor a symbolic link leads out of it. A file outside fails to load with
  ** EPERM and one line on standard error that names it. Null or "" lifts the confinement.
  ** False, with errno set, when directory is not one; the former confinement then stays. */
  ORB_CONFIG_API bool bunny_configuration_set_sandbox(const char *directory);

  /* Appends a directory to the search list. */
  ORB_CONFIG_API bool bunny_configuration_push_path(const char *directory);

  /* A constant value (number, file path, string, true or false) read at *i into config, as
  ** the data files write it; *i is advanced past it. Calls gl_bunny_read_whitespace first
  ** (base/textread.h). */
  ORB_CONFIG_API bool bunny_read_value(const char *code, ssize_t *i, t_bunny_configuration *config);

  /* The tree under config as a Rivode text that reads back into the same tree, in memory
  ** the caller releases with free(). Nodes that cannot be written are left out and reported
  ** on the error channel, and *complete (when given) is set to false. Null, with errno set,
  ** when config is null or memory runs out. */
  ORB_CONFIG_API char *bunny_configuration_write(t_bunny_configuration *config, bool *complete);

  /* ---------------------------------------------------------------------------------------
  ** Single nodes
  */

  ORB_CONFIG_API t_bunny_configuration *bunny_new_configuration(void);
  ORB_CONFIG_API void bunny_delete_configuration(t_bunny_configuration *config);
  ORB_CONFIG_API void bunny_delete_node(t_bunny_configuration *config, const char *path);
  ORB_CONFIG_API t_bunny_configuration *bunny_configuration_get_root(t_bunny_configuration *config);
  ORB_CONFIG_API t_bunny_configuration *
  bunny_configuration_get_parent(t_bunny_configuration *config);
  ORB_CONFIG_API t_bunny_configuration *bunny_configuration_get_child(t_bunny_configuration *config,
                                                                      const char *name);
  /* Negative indexes count from the end. */
  ORB_CONFIG_API t_bunny_configuration *bunny_configuration_get_case(t_bunny_configuration *config,
                                                                     ssize_t index);
  ORB_CONFIG_API size_t bunny_configuration_get_nbr_case(t_bunny_configuration *config);
  /* The node's name; a node named "@" answers "". Valid while the node lives. */
  ORB_CONFIG_API const char *bunny_configuration_get_name(t_bunny_configuration *config);
  /* Where a reader last wrote the node: the file's name as it was loaded (valid for the
  ** process's life) and the line, from 1. False, outputs untouched, for a node no reader
  ** wrote from a file (read from memory, made by a setter or a computation). Silent. */
  ORB_CONFIG_API bool bunny_configuration_get_origin(t_bunny_configuration *config,
                                                     const char **file, unsigned *line);
  /* How the node's value was written: 0 integer, 1 real, 2 string, 3 word; -1 without a
  ** value. A computed value is as its last computation left it. Silent. */
  ORB_CONFIG_API int bunny_configuration_get_value_type(t_bunny_configuration *config);
  ORB_CONFIG_API void bunny_configuration_create_mode(bool create);
  ORB_CONFIG_API bool bunny_configuration_get_create_mode(void);

  /* Read the node's own value; out is written only on success. */
  ORB_CONFIG_API bool bunny_configuration_get_int(t_bunny_configuration *config, int *out);
  ORB_CONFIG_API bool bunny_configuration_get_double(t_bunny_configuration *config, double *out);
  ORB_CONFIG_API bool bunny_configuration_get_string(t_bunny_configuration *config,
                                                     const char **out);
  /* Store a value and drop the node's expression; a null string stores "". */
  ORB_CONFIG_API void bunny_configuration_set_int(t_bunny_configuration *config, int value);
  ORB_CONFIG_API void bunny_configuration_set_double(t_bunny_configuration *config, double value);
  ORB_CONFIG_API void bunny_configuration_set_string(t_bunny_configuration *config,
                                                     const char *value);
  /* True for the words "int", "integer", "real" and "string". */
  ORB_CONFIG_API bool bunny_configuration_is_type(t_bunny_configuration *config, const char *word);

  /* ---------------------------------------------------------------------------------------
  ** Access by path: "Ship.weapon[2]", "[].a->b", "@x", "[#name].field", "_.sibling"...
  ** The f forms build the path with printf rules into a 4096-byte buffer (longer paths are
  ** cut); never pass text from outside as the format, pass it as "%s" and an argument, or
  ** use the go_ forms, which take a ready path. Lookups start from config, then its root.
  */

  ORB_CONFIG_API bool bunny_configuration_getf_node(t_bunny_configuration *config,
                                                    t_bunny_configuration **out, const char *fmt,
                                                    ...) __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_getf_int(t_bunny_configuration *config, int *out,
                                                   const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_getf_bool(t_bunny_configuration *config, bool *out,
                                                    const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_getf_double(t_bunny_configuration *config, double *out,
                                                      const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_getf_string(t_bunny_configuration *config,
                                                      const char **out, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_vgetf_node(t_bunny_configuration *config,
                                                     t_bunny_configuration **out, const char *fmt,
                                                     va_list args);
  ORB_CONFIG_API bool bunny_configuration_vgetf_int(t_bunny_configuration *config, int *out,
                                                    const char *fmt, va_list args);
  ORB_CONFIG_API bool bunny_configuration_vgetf_bool(t_bunny_configuration *config, bool *out,
                                                     const char *fmt, va_list args);
  ORB_CONFIG_API bool bunny_configuration_vgetf_double(t_bunny_configuration *config, double *out,
                                                       const char *fmt, va_list args);
  ORB_CONFIG_API bool bunny_configuration_vgetf_string(t_bunny_configuration *config,
                                                       const char **out, const char *fmt,
                                                       va_list args);

  /* Setters create every missing node on the way. setf_node copies value's value into the
  ** node at the path; a null value deletes that node instead. */
  ORB_CONFIG_API bool bunny_configuration_setf_node(t_bunny_configuration *config,
                                                    t_bunny_configuration *value, const char *fmt,
                                                    ...) __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_setf_int(t_bunny_configuration *config, int value,
                                                   const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_setf_double(t_bunny_configuration *config, double value,
                                                      const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_setf_string(t_bunny_configuration *config,
                                                      const char *value, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_vsetf_node(t_bunny_configuration *config,
                                                     t_bunny_configuration *value, const char *fmt,
                                                     va_list args);
  ORB_CONFIG_API bool bunny_configuration_vsetf_int(t_bunny_configuration *config, int value,
                                                    const char *fmt, va_list args);
  ORB_CONFIG_API bool bunny_configuration_vsetf_double(t_bunny_configuration *config, double value,
                                                       const char *fmt, va_list args);
  ORB_CONFIG_API bool bunny_configuration_vsetf_string(t_bunny_configuration *config,
                                                       const char *value, const char *fmt,
                                                       va_list args);

  /* The same with a ready path (never a format). */
  ORB_CONFIG_API t_bunny_configuration *
  bunny_configuration_go_get_node(t_bunny_configuration *config, const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_get_int(t_bunny_configuration *config, int *out,
                                                     const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_get_double(t_bunny_configuration *config, double *out,
                                                        const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_get_string(t_bunny_configuration *config,
                                                        const char **out, const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_set_int(t_bunny_configuration *config, int value,
                                                     const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_set_double(t_bunny_configuration *config, double value,
                                                        const char *path);
  ORB_CONFIG_API bool bunny_configuration_go_set_string(t_bunny_configuration *config,
                                                        const char *value, const char *path);

/* Paths given as count steps. Every step is passed as a pointer-sized integer and read
** back as an intptr_t: a child name as BC_NAME("weapon"), an element index as BC_INDEX(2),
** which passes (intptr_t)-(2). A step of 0 or below is an index, anything else a name.
**   bunny_configuration_go_get_node_va(cnf, 3, BC_NAME("Ship"), BC_NAME("weapon"), BC_INDEX(1));
*/
#define BC_NAME(name) ((intptr_t)(const char *)(name))
#define BC_INDEX(index) ((intptr_t) - (intptr_t)(index))
  ORB_CONFIG_API t_bunny_configuration *
  bunny_configuration_go_get_node_va(t_bunny_configuration *config, size_t count, ...);
  ORB_CONFIG_API bool bunny_configuration_go_get_int_va(t_bunny_configuration *config, int *out,
                                                        size_t count, ...);
  ORB_CONFIG_API bool bunny_configuration_go_get_double_va(t_bunny_configuration *config,
                                                           double *out, size_t count, ...);
  ORB_CONFIG_API bool bunny_configuration_go_get_string_va(t_bunny_configuration *config,
                                                           const char **out, size_t count, ...);

  /* Element count of the node at the path, or -1 when the path names nothing. */
  ORB_CONFIG_API ssize_t bunny_configuration_casesf(t_bunny_configuration *config, const char *fmt,
                                                    ...) __attribute__((format(printf, 2, 3)));

  /* Ties an outside variable to the node at the path (created when missing): the variable
  ** takes the node's value when it has one, else the node takes the variable's. From then on
  ** reads give the variable's content and writes go through to it. A bound string is a heap
  ** copy owned by the caller; the node frees and replaces it on each write. */
  ORB_CONFIG_API bool bunny_configuration_bindf_int(t_bunny_configuration *config, int *variable,
                                                    const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_bindf_bool(t_bunny_configuration *config, bool *variable,
                                                     const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_bindf_char(t_bunny_configuration *config, char *variable,
                                                     const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_bindf_double(t_bunny_configuration *config,
                                                       double *variable, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_bindf_string(t_bunny_configuration *config,
                                                       char **variable, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  ORB_CONFIG_API bool bunny_configuration_unbindf(t_bunny_configuration *config, const char *fmt,
                                                  ...) __attribute__((format(printf, 2, 3)));

  /* Runs the programs of a subtree: the node's function or expression, then every child and
  ** element, stopping at the first failure. */
  ORB_CONFIG_API bool bunny_configuration_execute(t_bunny_configuration *config,
                                                  t_bunny_configuration *parameters,
                                                  t_bunny_configuration *context);
  ORB_CONFIG_API bool
  bunny_configuration_executef_node(t_bunny_configuration *config, t_bunny_configuration **out,
                                    t_bunny_configuration *parameters, const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));
  ORB_CONFIG_API bool
  bunny_configuration_executef_string(t_bunny_configuration *config, const char **out,
                                      t_bunny_configuration *parameters, const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));
  ORB_CONFIG_API bool bunny_configuration_executef_int(t_bunny_configuration *config, int *out,
                                                       t_bunny_configuration *parameters,
                                                       const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));
  ORB_CONFIG_API bool
  bunny_configuration_executef_double(t_bunny_configuration *config, double *out,
                                      t_bunny_configuration *parameters, const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));
  ORB_CONFIG_API bool bunny_configuration_executef_bool(t_bunny_configuration *config, bool *out,
                                                        t_bunny_configuration *parameters,
                                                        const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));

  /* Freezes every computed value of a subtree into a plain value. */
  ORB_CONFIG_API bool bunny_configuration_resolve(t_bunny_configuration *config);

  /* Reads a colour word (red in bits 0-7, alpha in 24-31) from the node at path: "#RRGGBB",
  ** a gray level, or 2, 3 or 4 elements (gray and alpha; red, green, blue; and alpha).
  ** path is a ready path, not a format. Answers 2 on success, 1 when the path names nothing,
  ** 0 when the value is unreadable. */
  ORB_CONFIG_API int bunny_color_configuration(const char *path, uint32_t *color,
                                               t_bunny_configuration *config);

  /* ---------------------------------------------------------------------------------------
  ** Errors and report channels
  */

  /* The text of an errno value: the BE_ values' own, else the system's. */
  ORB_CONFIG_API const char *bunny_strerror(int error);

  /* A channel is a file descriptor; -1, the start, closes it. A failing operation writes on
  ** the error channel the line that says what failed and where (file and line when it came
  ** from a file); a succeeding one writes on the log channel. */
  ORB_CONFIG_API void bunny_set_log_descriptor(int fd);
  ORB_CONFIG_API void bunny_set_error_descriptor(int fd);
  ORB_CONFIG_API int bunny_get_log_descriptor(void);
  ORB_CONFIG_API int bunny_get_error_descriptor(void);
  /* Layout of report lines: true for the complete one (word, labels, time, source, details),
  ** false, the start, for the short one (details only). */
  ORB_CONFIG_API void bunny_set_log_mode(bool complete);
  /* Writes only the reports one of whose labels is a word of the filter (words separated by
  ** commas or spaces); null or "" writes every report. The text is copied. */
  ORB_CONFIG_API void bunny_set_log_filter(const char *filter);

#ifdef __cplusplus
}
#endif

#endif
