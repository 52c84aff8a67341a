/*
** native.h: the registry of native functions that data files may call by name (the Link
** statement of Rivode programs). Only functions the program registered here can be
** reached: a name read from a file is never looked up among the program's own symbols.
*/
#ifndef ORB_BASE_NATIVE_H
#define ORB_BASE_NATIVE_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

  typedef enum e_bunny_native_type
  {
    BNT_INTEGER,
    BNT_REAL,
    BNT_STRING
  } t_bunny_native_type;

  typedef struct s_bunny_native_value
  {
    t_bunny_native_type type;
    union
    {
      int integer;
      double real;
      const char *string; /* valid for the duration of the call */
    } value;
  } t_bunny_native_value;

  /* Receives count parameters (at most BUNNY_NATIVE_MAX_PARAMETERS) and writes its result
  ** into result, whose type the caller set to the one it expects. A string result must
  ** stay valid until the function is called again. False reports a failure. */
  typedef bool (*t_bunny_native_function)(size_t count, const t_bunny_native_value *parameters,
                                          t_bunny_native_value *result);

#define BUNNY_NATIVE_MAX_PARAMETERS 4

  /* Registers function under name (a copy is kept), replacing any previous one; a null
  ** function removes the name. False for an empty or null name, or when memory runs out. */
  bool bunny_register_native(const char *name, t_bunny_native_function function);
  /* The function registered under name, or null. */
  t_bunny_native_function bunny_get_native(const char *name);

#ifdef __cplusplus
}
#endif

#endif
