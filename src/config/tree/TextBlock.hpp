// Text blocks: the pieces and inserted values a "[Text" block or a text file was read into,
// joined into one string when the block is first used.
#pragma once

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// Joins the elements of a node marked text_block, read with GetString in the context (so
// inserted values are computed there), turns tabs into 8 spaces, stores the result as the
// node's string and drops the elements. A node that is no text block is already resolved.
// On failure the node is left as it was.
bool resolveTextBlock(SmallConf &node, const EvalContext &context);

} // namespace orb::config
