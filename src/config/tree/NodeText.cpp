// NodeText: the heap side of node texts.
#include "config/tree/NodeText.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>

namespace orb::config
{

void NodeText::rebuild(std::string_view head, std::string_view tail, std::size_t room)
{
  // The room must exceed the joined size, since the terminator goes at block[size].
  char *block = static_cast<char *>(std::malloc(room));
  if (block == nullptr)
    throw std::bad_alloc();
  // An empty view may have no data at all, which the copy functions must not be given.
  if (!head.empty())
    std::memcpy(block, head.data(), head.size());
  if (!tail.empty())
    std::memcpy(block + head.size(), tail.data(), tail.size());
  const std::size_t size = head.size() + tail.size();
  block[size] = '\0';
  // The old block is freed only after the copy, because head or tail may lie inside it.
  release();
  const auto heap_size = static_cast<std::uint32_t>(size);
  // The top bit of the room marks heap storage, and on little-endian it lands in byte 15.
  const std::uint32_t heap_room = static_cast<std::uint32_t>(room) | kHeapMark;
  std::memcpy(bytes, &block, sizeof block);
  std::memcpy(bytes + 8, &heap_size, sizeof heap_size);
  std::memcpy(bytes + 12, &heap_room, sizeof heap_room);
}

void NodeText::release() noexcept
{
  if (onHeap())
    std::free(heapData());
}

NodeText &NodeText::assignLong(std::string_view text)
{
  // When the text fits the current room, that room is reused. memmove is used because the text may
  // overlap this one.
  if (text.size() <= capacity())
  {
    if (!text.empty())
      std::memmove(writable(), text.data(), text.size());
    setSize(text.size());
    return *this;
  }
  if (text.size() > kMaxSize)
    throw std::bad_alloc();
  rebuild(text, {}, text.size() + 1);
  return *this;
}

NodeText &NodeText::appendLong(std::string_view text)
{
  const std::size_t size = this->size();
  // This cannot underflow, since the size never exceeds the capacity.
  if (text.size() <= capacity() - size)
  {
    if (!text.empty())
      std::memmove(writable() + size, text.data(), text.size());
    setSize(size + text.size());
    return *this;
  }
  if (text.size() > kMaxSize - size)
    throw std::bad_alloc();
  // Room doubles, so that text built piece by piece stays linear.
  const std::size_t needed = size + text.size();
  // With 10 bytes held in 15 of room and 10 more appended, the new room is max(20, 30) + 1 = 31.
  // It is capped at kMaxSize + 1.
  rebuild(view(), text, std::min(std::max(needed, 2 * capacity()), kMaxSize) + 1);
  return *this;
}

void NodeText::reserve(std::size_t count)
{
  if (count <= capacity())
    return;
  if (count > kMaxSize)
    throw std::bad_alloc();
  // One byte is added for the terminator, and the current text is kept.
  rebuild(view(), {}, count + 1);
}

std::ostream &operator<<(std::ostream &out, const NodeText &text)
{
  return out << text.view();
}

} // namespace orb::config
