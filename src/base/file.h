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

  /* As bunny_load_file, with the same refusals, into pages of the buffer's own, so that a
  ** reader done with the start of a long text can give it back while it reads on. */
  bool bunny_load_file_pages(const char *file, void **data, size_t *size);
  /* The size of those pages. */
  size_t bunny_file_page_size(void);
  /* Gives back the pages of [from, to) (offsets that are multiples of the page size) of a
  ** buffer given by bunny_load_file_pages: what they held is gone, and touching them faults. */
  void bunny_release_file_pages(void *data, size_t from, size_t to);
  /* Releases a buffer given by bunny_load_file_pages, with the size it gave; null is
  ** accepted. */
  void bunny_delete_file_pages(void *data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
