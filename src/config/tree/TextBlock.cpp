// Text-block resolution.
#include "config/tree/TextBlock.hpp"

#include <string>

namespace orb::config
{

// Turns a text block into a plain string node; any other node is left as it is and the call
// returns true.
bool resolveTextBlock(SmallConf &node, const EvalContext &context)
{
  if (!node.text_block)
    return true;
  std::string text;
  for (SmallConf *piece : node.elements())
  {
    if (!piece->has_value && !piece->expression())
      continue;
    const char *part = nullptr;
    // A failed evaluation returns false with the elements kept and the partial text dropped.
    if (!piece->GetString(part, context.root, context.local, context.outer, context.parameters))
      return false;
    for (const char *c = part; *c != '\0'; ++c)
    {
      // A tab becomes eight spaces, not a move to the next tab stop.
      if (*c == '\t')
        text.append(8, ' ');
      else
        text.push_back(*c);
    }
  }
  node.SetString(text);
  while (!node.elements().empty())
    node.Remove(static_cast<unsigned>(node.elements().size() - 1));
  node.kind = SmallConf::kPlain;
  node.text_block = false;
  return true;
}

} // namespace orb::config
