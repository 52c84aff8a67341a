// The file loader.
#include "base/file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just after.
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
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
      return false;
    }
    // One byte more than announced shows a file that grew while we read it.
    size_t capacity = static_cast<size_t>(info.st_size) + 1;
    char *buffer = static_cast<char *>(std::malloc(capacity + 1));
    size_t filled = 0;
    if (buffer == nullptr || !readAll(fd, buffer, capacity, filled) || filled == capacity)
    {
      int error = buffer == nullptr ? ENOMEM : filled == capacity ? EFBIG : errno;
      std::free(buffer);
      close(fd);
      errno = error;
      return false;
    }
    close(fd);
    buffer[filled] = '\0';
    *data = buffer;
    *size = filled;
    return true;
  }

  void bunny_delete_file(void *data)
  {
    std::free(data);
  }

} // extern "C"
