// The file loader.
#include "base/file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Reads until end of file or until the buffer is full; false on a read error.
bool readAll(int fd, char *buffer, size_t capacity, size_t &filled)
{
  filled = 0;
  while (filled < capacity)
  {
    ssize_t got = read(fd, buffer + filled, capacity - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      break;
    filled += static_cast<size_t>(got);
  }
  return true;
}

// Opens a file for a whole read: a regular one within the size bound. The descriptor and
// the size announced, or -1 with errno set.
int openWhole(const char *file, size_t &announced)
{
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just after.
  int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat info;
  int refusal = 0;
  if (fstat(fd, &info) != 0)
    refusal = errno;
  else if (S_ISDIR(info.st_mode))
    refusal = EISDIR;
  else if (!S_ISREG(info.st_mode))
    refusal = EINVAL;
  else if (static_cast<size_t>(info.st_size) > BUNNY_MAX_FILE_SIZE)
    refusal = EFBIG;
  if (refusal != 0)
  {
    close(fd);
    errno = refusal;
    return -1;
  }
  announced = static_cast<size_t>(info.st_size);
  return fd;
}

// Reads the file into buffer, which holds one byte more than announced (a file that fills
// it grew while we read it) and one for the final '\0'; closes the file. False with errno.
bool readWhole(int fd, char *buffer, size_t announced, size_t &filled)
{
  const size_t capacity = announced + 1;
  const bool complete = readAll(fd, buffer, capacity, filled);
  const int error = !complete ? errno : filled == capacity ? EFBIG : 0;
  close(fd);
  if (error != 0)
  {
    errno = error;
    return false;
  }
  buffer[filled] = '\0';
  return true;
}

size_t pageSize()
{
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The whole pages that hold bytes bytes.
size_t pagesFor(size_t bytes)
{
  return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

} // namespace

extern "C"
{

  bool bunny_load_file(const char *file, void **data, size_t *size)
  {
    if (file == nullptr || data == nullptr || size == nullptr)
    {
      errno = EINVAL;
      return false;
    }
    size_t announced = 0;
    const int fd = openWhole(file, announced);
    if (fd < 0)
      return false;
    char *buffer = static_cast<char *>(std::malloc(announced + 2));
    if (buffer == nullptr)
    {
      close(fd);
      errno = ENOMEM;
      return false;
    }
    size_t filled = 0;
    if (!readWhole(fd, buffer, announced, filled))
    {
      const int error = errno;
      std::free(buffer);
      errno = error;
      return false;
    }
    *data = buffer;
    *size = filled;
    return true;
  }

  void bunny_delete_file(void *data)
  {
    std::free(data);
  }

  bool bunny_load_file_pages(const char *file, void **data, size_t *size)
  {
    if (file == nullptr || data == nullptr || size == nullptr)
    {
      errno = EINVAL;
      return false;
    }
    size_t announced = 0;
    const int fd = openWhole(file, announced);
    if (fd < 0)
      return false;
    const size_t mapped = pagesFor(announced + 2);
    void *pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
    {
      close(fd);
      errno = ENOMEM;
      return false;
    }
    size_t filled = 0;
    if (!readWhole(fd, static_cast<char *>(pages), announced, filled))
    {
      const int error = errno;
      munmap(pages, mapped);
      errno = error;
      return false;
    }
    // A file that shrank while we read it leaves pages that its size no longer tells.
    const size_t kept = pagesFor(filled + 1);
    if (kept < mapped)
      munmap(static_cast<char *>(pages) + kept, mapped - kept);
    *data = pages;
    *size = filled;
    return true;
  }

  size_t bunny_file_page_size(void)
  {
    return pageSize();
  }

  void bunny_release_file_pages(void *data, size_t from, size_t to)
  {
    if (data == nullptr || to <= from)
      return;
    char *start = static_cast<char *>(data) + from;
    madvise(start, to - from, MADV_DONTNEED);
    mprotect(start, to - from, PROT_NONE);
  }

  void bunny_delete_file_pages(void *data, size_t size)
  {
    if (data != nullptr)
      munmap(data, pagesFor(size + 1));
  }

} // extern "C"
