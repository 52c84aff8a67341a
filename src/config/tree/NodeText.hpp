// NodeText: the name or the value text of a tree node, in sixteen bytes. Up to fifteen bytes
// are held in place, longer text on the heap. The text is always NUL-terminated, so that
// c_str() can be handed out through the C-style interface, and its size is kept apart, so that
// it may hold NUL bytes of its own.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace orb::config
{

class NodeText
{
 public:
  static constexpr std::size_t kInPlace = 15;
  // The room of a heap text, terminator included, fits in 31 bits: longer text throws
  // std::bad_alloc.
  static constexpr std::size_t kMaxSize = 0x7FFFFFFE;

  NodeText() noexcept { setLocalSize(0); }
  explicit NodeText(std::string_view text) : NodeText() { assign(text); }
  NodeText(const NodeText &other) : NodeText() { assign(other.view()); }
  NodeText(NodeText &&other) noexcept
  {
    std::memcpy(bytes, other.bytes, sizeof bytes);
    other.setLocalSize(0);
  }
  ~NodeText() { release(); }

  NodeText &operator=(const NodeText &other) { return assign(other.view()); }
  NodeText &operator=(NodeText &&other) noexcept
  {
    if (this != &other)
    {
      release();
      std::memcpy(bytes, other.bytes, sizeof bytes);
      other.setLocalSize(0);
    }
    return *this;
  }
  NodeText &operator=(std::string_view text) { return assign(text); }

  const char *data() const { return onHeap() ? heapData() : bytes; }
  const char *c_str() const { return data(); }
  std::size_t size() const { return onHeap() ? heapSize() : kInPlace - localTag(); }
  bool empty() const { return size() == 0; }
  // What the text can grow to without a new allocation.
  std::size_t capacity() const { return onHeap() ? heapRoom() - 1 : kInPlace; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  char operator[](std::size_t index) const { return data()[index]; }
  bool starts_with(char c) const { return view().starts_with(c); }

  // The text may be a part of this very one. Short text in place is copied inline: most
  // names and values are, and a call to the library's copy would cost more than the bytes.
  NodeText &assign(std::string_view text)
  {
    if (onHeap() || text.size() > kInPlace)
      return assignLong(text);
    copyShort(0, text.data(), text.size());
    setLocalSize(text.size());
    return *this;
  }
  NodeText &assign(const char *first, const char *last)
  {
    return assign(std::string_view(first, static_cast<std::size_t>(last - first)));
  }
  NodeText &append(std::string_view text)
  {
    // In place, the room left is the last byte itself.
    const std::size_t room = localTag() & kInPlace;
    if (onHeap() || text.size() > room)
      return appendLong(text);
    copyShort(kInPlace - room, text.data(), text.size());
    setLocalSize(kInPlace - room + text.size());
    return *this;
  }
  NodeText &operator+=(std::string_view text) { return append(text); }
  NodeText &operator+=(char c) { return append(std::string_view(&c, 1)); }
  void reserve(std::size_t count);
  // Empties the text and keeps its room.
  void clear() { setSize(0); }

  friend bool operator==(const NodeText &a, const NodeText &b) { return a.view() == b.view(); }
  friend bool operator==(const NodeText &a, std::string_view b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const NodeText &a, const NodeText &b)
  {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const NodeText &a, std::string_view b)
  {
    return a.view() <=> b;
  }
  friend std::string operator+(const NodeText &a, std::string_view b)
  {
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a.view()).append(b);
  }
  friend std::string operator+(std::string_view a, const NodeText &b)
  {
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a).append(b.view());
  }
  friend std::ostream &operator<<(std::ostream &out, const NodeText &text);

 private:
  // In place, the last byte holds kInPlace - size: zero, and so the terminator, when all
  // fifteen bytes are used. On the heap, bytes 0-7 hold the pointer, 8-11 the size and
  // 12-15 the room with its top bit set, which the last byte shows.
  static_assert(std::endian::native == std::endian::little, "the heap mark is the room's top bit");
  static constexpr std::uint32_t kHeapMark = 0x80000000u;

  bool onHeap() const { return static_cast<unsigned char>(bytes[kInPlace]) >= 0x80; }
  unsigned localTag() const { return static_cast<unsigned char>(bytes[kInPlace]); }
  char *heapData() const
  {
    char *pointer;
    std::memcpy(&pointer, bytes, sizeof pointer);
    return pointer;
  }
  std::uint32_t heapSize() const
  {
    std::uint32_t size;
    std::memcpy(&size, bytes + 8, sizeof size);
    return size;
  }
  std::uint32_t heapRoom() const
  {
    std::uint32_t room;
    std::memcpy(&room, bytes + 12, sizeof room);
    return room & ~kHeapMark;
  }
  void setLocalSize(std::size_t size)
  {
    bytes[size] = '\0';
    bytes[kInPlace] = static_cast<char>(kInPlace - size);
  }
  // Sets the size of the text as it stands, within its room, and writes the terminator.
  void setSize(std::size_t size)
  {
    if (!onHeap())
      return setLocalSize(size);
    const auto heap_size = static_cast<std::uint32_t>(size);
    std::memcpy(bytes + 8, &heap_size, sizeof heap_size);
    heapData()[size] = '\0';
  }
  char *writable() { return onHeap() ? heapData() : bytes; }
  // Copies count bytes to the place at in place, where at + count <= kInPlace; every byte is
  // read before any is written, so that the source may lie in place too. The fixed-size
  // copies compile to plain moves.
  void copyShort(std::size_t at, const char *from, std::size_t count)
  {
    const std::size_t end = at + count;
    if (count >= 8)
    {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + count - 8, 8);
      std::memcpy(bytes + end - count, &head, 8);
      std::memcpy(bytes + end - 8, &tail, 8);
    }
    else if (count >= 4)
    {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + count - 4, 4);
      std::memcpy(bytes + end - count, &head, 4);
      std::memcpy(bytes + end - 4, &tail, 4);
    }
    else if (count > 0)
    {
      const char first = from[0], middle = from[count / 2], last = from[count - 1];
      bytes[end - count] = first;
      bytes[end - count + count / 2] = middle;
      bytes[end - 1] = last;
    }
  }
  // The cases that involve the heap.
  NodeText &assignLong(std::string_view text);
  NodeText &appendLong(std::string_view text);
  // Puts head then tail in a new heap block of that room (terminator included), which must
  // hold them, and frees the old block; either may be a part of the text.
  void rebuild(std::string_view head, std::string_view tail, std::size_t room);
  void release() noexcept;

  alignas(8) char bytes[16] = {};
};

} // namespace orb::config
