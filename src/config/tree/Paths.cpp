// Path resolution.
#include "config/tree/Paths.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "base/textread.h"

namespace orb::config
{

namespace
{

// An index written as a C integer literal (sign, decimal, "0x" hexadecimal, "0" octal).
bool readIndex(std::string_view code, std::size_t &pos, int &index)
{
  // Text that does not start with a digit or a sign, or that starts with "0b" or "0c", returns
  // false and leaves pos unchanged; the caller then resolves what is inside the bracket as a path.
  std::string_view rest = code.substr(pos);
  if (rest.empty() ||
      !(text::isDigit(static_cast<unsigned char>(rest[0])) || rest[0] == '+' || rest[0] == '-') ||
      rest.starts_with("0b") || rest.starts_with("0c"))
    return false;
  return text::readInteger(code, pos, index);
}

// One resolution: the text, the position, the contexts and how deep indirections,
// dereferences and nested paths have gone.
class Resolver
{
 public:
  Resolver(std::string_view text, std::span<SmallConf *const> contexts, unsigned depth)
      : text(text), contexts(contexts), depth(depth)
  {
  }

  SmallConf *run();
  std::size_t position() const { return pos; }
  // True only when this resolution counted more than kMaxDepth names and indexes; resolvePath uses
  // it to tell that case apart from a looping indirection, which sets the same errno.
  bool tooLong() const { return parts > kMaxDepth; }

 private:
  SmallConf *fail(int error = kNotFound)
  {
    errno = error;
    return nullptr;
  }
  bool at(char c) const { return pos < text.size() && text[pos] == c; }
  bool atText(std::string_view token) const { return text.substr(pos, token.size()) == token; }
  SmallConf *lastContext() const { return contexts.back(); }
  // The node a leading "_" or "[" applies to.
  SmallConf *startNode() const
  {
    // With several contexts, a path that starts with "_" or "[" applies to the next-to-last
    // context, not the last one.
    return contexts.size() == 1 ? contexts[0] : contexts[contexts.size() - 2];
  }

  // Counts one more name or index; past kMaxDepth the path fails, before the node it would
  // make: in create mode, each part of a path is one level more in the tree.
  bool onePart();
  SmallConf *indirection();
  bool prefix(SmallConf *&current);
  SmallConf *name(SmallConf *current, std::string_view key);
  bool indexes(SmallConf *&current);
  // Resolves code one level deeper; consumed receives the characters it used.
  SmallConf *nested(std::string_view code, std::span<SmallConf *const> scope,
                    std::size_t *consumed = nullptr);

  std::string_view text;
  std::span<SmallConf *const> contexts;
  unsigned depth;
  std::size_t pos = 0;
  unsigned parts = 0;
};

bool Resolver::onePart()
{
  // The count rises before the check, so part kMaxDepth + 1 is the first to fail. The report
  // quotes at most 64 characters of the path.
  if (++parts <= kMaxDepth)
    return true;
  errno = kBadAddress;
  ORB_REPORT(false, kLabelsLookup, "%.*s address -> (nil) (more than %u parts)",
             static_cast<int>(text.size() > 64 ? 64 : text.size()), text.data(), kMaxDepth);
  return false;
}

SmallConf *Resolver::nested(std::string_view code, std::span<SmallConf *const> scope,
                            std::size_t *consumed)
{
  // Each "@" and "->" resolves one level deeper, so an address that leads back to itself stops
  // after kMaxDepth levels with kBadAddress instead of recursing forever.
  if (depth >= kMaxDepth)
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsLookup, "%.*s address -> (nil) (indirections nested too deep)",
               static_cast<int>(code.size() > 64 ? 64 : code.size()), code.data());
    return fail(kBadAddress);
  }
  Resolver inner(code, scope, depth + 1);
  SmallConf *found = inner.run();
  if (consumed != nullptr)
    *consumed = inner.position();
  return found;
}

SmallConf *Resolver::indirection()
{
  std::size_t used = 0;
  // "@x": the rest of the text is read as a path and pos moves past what it used. The node found
  // must have its programs computed, and the node it resolves to must hold raw text, which is then
  // resolved as a second path in the same contexts. For example, if x holds the raw text "a.b",
  // "@x" names a.b.
  SmallConf *found = nested(text.substr(pos), contexts, &used);
  pos += used;
  if (found == nullptr || !computation.programs(*found, nullptr, nullptr))
    return nullptr;
  SmallConf *target = found->resolved();
  if (target == nullptr || !target->has_value || target->value_type != SmallConf::kRaw)
    return fail();
  // Copy the text: resolving may create nodes and so touch the one holding it.
  std::string address = target->value_text.str();
  return nested(address, contexts);
}

bool Resolver::prefix(SmallConf *&current)
{
  // "[]" is the root of the last context. "[.]" is the nearest file_root ancestor (itself
  // included), taking contexts in order, and falls back to that root. "[#key]" is the nearest
  // ancestor of contexts[0] named key, or its root. One dot after a prefix is skipped. With no
  // prefix, current stays null.
  if (atText("[]"))
  {
    pos += 2;
    current = lastContext()->root();
  }
  else if (atText("[.]"))
  {
    pos += 3;
    current = nullptr;
    for (SmallConf *context : contexts)
    {
      for (SmallConf *up = context; up != nullptr && current == nullptr; up = up->parent)
        if (up->file_root)
          current = up;
      if (current != nullptr)
        break;
    }
    if (current == nullptr)
      current = lastContext()->root();
  }
  else if (atText("[#"))
  {
    std::size_t end = pos + 2;
    while (end < text.size() && text::isNameChar(static_cast<unsigned char>(text[end])))
      ++end;
    // An unclosed "[#name" fails the whole path.
    if (end >= text.size() || text[end] != ']')
      return false;
    std::string_view key = text.substr(pos + 2, end - pos - 2);
    pos = end + 1;
    current = nullptr;
    for (SmallConf *up = contexts[0]; up != nullptr && current == nullptr; up = up->parent)
      if (up->name == key)
        current = up;
    if (current == nullptr)
      current = contexts[0]->root();
  }
  else
  {
    return true;
  }
  if (at('.'))
    ++pos;
  return true;
}

SmallConf *Resolver::name(SmallConf *current, std::string_view key)
{
  // "_" is the parent of the node reached so far, or of startNode at the start of a path; a node
  // without a parent fails.
  if (key == "_")
  {
    SmallConf *base = current ? current : startNode();
    return base->parent ? base->parent : fail();
  }
  if (current != nullptr)
  {
    SmallConf *found = current->child(key, processState().createMode);
    if (found == nullptr)
      ORB_REPORT(false, kLabelsLookup, "%p conf, %.*s child -> %p", static_cast<void *>(current),
                 static_cast<int>(key.size()), key.data(), static_cast<void *>(nullptr));
    return found;
  }
  // A first name with no prefix is searched among the children of every context, in order, and the
  // first match wins. Create mode makes the missing name under contexts[0] only.
  for (SmallConf *context : contexts)
    if (SmallConf *found = context->children().find(key))
      return found;
  if (processState().createMode)
    return contexts[0]->child(key, true);
  errno = kNotFound;
  for (SmallConf *context : contexts)
    ORB_REPORT(false, kLabelsLookup, "%p conf, %.*s child -> %p", static_cast<void *>(context),
               static_cast<int>(key.size()), key.data(), static_cast<void *>(nullptr));
  return fail();
}

bool Resolver::indexes(SmallConf *&current)
{
  while (at('['))
  {
    if (!onePart())
      return false;
    ++pos;
    std::size_t start = pos;
    int index;
    SmallConf *next = nullptr;
    // A literal index must be followed directly by "]". Otherwise the bracket's contents are
    // resolved as a path: if its value reads as an integer it is used as an element index, and if
    // not, its text is used as a child name. For example, "a[n]" with n = 2 gives element 2, and
    // with n = "x" it gives child x.
    if (readIndex(text, pos, index) && at(']'))
    {
      next = current->element(index, processState().createMode);
    }
    else
    {
      pos = start;
      std::size_t used = 0;
      SmallConf *key = nested(text.substr(pos), contexts, &used);
      pos += used;
      const char *word;
      if (key == nullptr || !at(']'))
        return false;
      if (key->GetInt(index))
        next = current->element(index, processState().createMode);
      else if (key->GetString(word))
        next = current->child(word, processState().createMode);
    }
    if (next == nullptr)
    {
      errno = kNotFound;
      ORB_REPORT(false, kLabelsLookup, "%p(%s) conf, %d index -> %p", static_cast<void *>(current),
                 current->name.c_str(), index, static_cast<void *>(nullptr));
      return false;
    }
    // Skips the closing "]".
    ++pos;
    current = next;
  }
  return true;
}

SmallConf *Resolver::run()
{
  if (at('@'))
  {
    ++pos;
    return indirection();
  }
  SmallConf *current = nullptr;
  if (!prefix(current))
    return fail();
  for (;;)
  {
    if (at('['))
    {
      // A path that opens with "[" indexes startNode.
      if (current == nullptr)
        current = startNode();
    }
    else if (pos < text.size() && text::isNameChar(static_cast<unsigned char>(text[pos])))
    {
      std::size_t start = pos;
      while (pos < text.size() && text::isNameChar(static_cast<unsigned char>(text[pos])))
        ++pos;
      // A name longer than kMaxNameLength fails with kNotFound.
      if (pos - start > kMaxNameLength)
        return fail();
      if (!onePart())
        return nullptr;
      current = name(current, text.substr(start, pos - start));
      if (current == nullptr)
        return nullptr;
    }
    else
    {
      break;
    }
    if (!indexes(current))
      return nullptr;
    // "a->b": the text of a's value is resolved against the root of the last context alone, and
    // the loop then goes on from the node it names. If a holds "x.y", "a->b" names x.y.b. The
    // address is copied because resolving may create nodes and touch the node holding it.
    if (atText("->"))
    {
      pos += 2;
      const char *address;
      if (!current->GetString(address))
        return fail(kBadAddress);
      std::string copy = address;
      SmallConf *root = lastContext()->root();
      current = nested(copy, std::span<SmallConf *const>(&root, 1));
      if (current == nullptr)
        return nullptr;
    }
    else if (at('.'))
    {
      ++pos;
    }
    else
    {
      break;
    }
  }
  // A path that names nothing, such as the empty one, gives the first context.
  return current ? current : contexts[0];
}

} // namespace

SmallConf *resolvePath(std::string_view path, std::span<SmallConf *const> contexts, bool *tooLong)
{
  // The top-level resolution starts at depth 0. tooLong is filled in whether the run succeeded or
  // failed.
  Resolver resolver(path, contexts, 0);
  SmallConf *found = resolver.run();
  if (tooLong != nullptr)
    *tooLong = resolver.tooLong();
  return found;
}

} // namespace orb::config
