/*
 * Stores each source file name once in a process-wide table, so that a node keeps a 16-bit index
 * instead of a name. Names are looked up through the hash map and indexes through the vector. Slot
 * 0 holds the empty name and stands for "no known origin". The two C entry points read a node's
 * origin and the type of the value held by the node that resolved() returns.
 */
#include "config/tree/Origin.hpp"

#include "config/tree/SmallConf.hpp"

#include <unordered_map>
#include <vector>

namespace orb::config
{

namespace
{

// Nodes keep their indexes for as long as they live, and trees outlive any reset of the
// reading state: the table only grows.
struct OriginTable
{
  std::vector<std::string> names{std::string()};
  std::unordered_map<std::string, std::uint16_t> indexes;
};

OriginTable &table()
{
  static OriginTable instance;
  return instance;
}

} // namespace

std::uint16_t originIndex(const std::string &file)
{
  if (file.empty())
    return 0;
  OriginTable &t = table();
  if (auto found = t.indexes.find(file); found != t.indexes.end())
    return found->second;
  // names counts slot 0 as well, so indexes run up to 65535 and the cast below never wraps: at
  // size 65535 the name gets index 65535, and at size 65536 every new name gets 0.
  if (t.names.size() > kMaxOriginFiles)
    return 0;
  const auto index = static_cast<std::uint16_t>(t.names.size());
  t.names.push_back(file);
  t.indexes.emplace(file, index);
  return index;
}

const std::string &originName(std::uint16_t index)
{
  const OriginTable &t = table();
  // An index that was never handed out falls back to slot 0, the empty name, and is never read out
  // of range.
  return index < t.names.size() ? t.names[index] : t.names[0];
}

} // namespace orb::config

extern "C" bool bunny_configuration_get_origin(t_bunny_configuration *config, const char **file,
                                               unsigned *line)
{
  const orb::config::SmallConf *node = orb::config::asNode(config);
  // Origin 0 means unknown, so false is returned and file and line are left untouched.
  if (node == nullptr || node->origin == 0)
    return false;
  if (file != nullptr)
    *file = orb::config::originName(node->origin).c_str();
  if (line != nullptr)
    *line = node->line;
  return true;
}

extern "C" int bunny_configuration_get_value_type(t_bunny_configuration *config)
{
  const orb::config::SmallConf *node = orb::config::asNode(config);
  if (node != nullptr)
    node = node->resolved();
  // -1 means no node or a node without a value of its own.
  if (node == nullptr || !node->has_value)
    return -1;
  return node->value_type;
}
