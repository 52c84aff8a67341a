/*
** file.h: the file loader. It reads regular files only (no devices, FIFOs, sockets or
** directories) of at most BUNNY_MAX_FILE_SIZE bytes, so that a data file name cannot make
** the program block or swallow an endless stream.
*/
#ifndef ORB_BASE_FILE_H
#define ORB_BASE_FILE_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define BUNNY_MAX_FILE_SIZE ((size_t)1024 * 1024 * 1024)

  /* Loads the whole file into a fresh buffer followed by one extra '\0' (not counted in
  ** *size), so that text can be read in place. False with errno set on failure: EISDIR for a
  ** directory, EINVAL for any other non-regular file, EFBIG past the size bound. */
  bool bunny_load_file(const char *file, void **data, size_t *size);

  /* Releases a buffer given by bunny_load_file; null is accepted. */
  void bunny_delete_file(void *data);

#ifdef __cplusplus
}
#endif

#endif
