// The C-style operations on single nodes.
#include <cerrno>
#include <cstring>
#include <new>

#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"

using orb::config::asNode;
using orb::config::kLabelsLookup;
using orb::config::kLabelsResource;
using orb::config::processState;
using orb::config::SmallConf;

namespace
{
const char *truth(bool value)
{
  return value ? "true" : "false";
}

} // namespace

extern "C"
{

  t_bunny_configuration *bunny_new_configuration(void)
  {
    // With std::nothrow a failed allocation yields null instead of throwing, so the caller gets
    // null and errno reads ENOMEM.
    SmallConf *node = new (std::nothrow) SmallConf;
    if (node == nullptr)
      errno = ENOMEM;
    ORB_REPORT(node != nullptr, kLabelsResource, " -> %p", static_cast<void *>(node));
    return node;
  }

  void bunny_delete_configuration(t_bunny_configuration *config)
  {
    // The report always counts as a success, whatever pointer it was given.
    ORB_REPORT(true, kLabelsResource, "%p", config);
    delete asNode(config);
  }

  void bunny_delete_node(t_bunny_configuration *config, const char *path)
  {
    SmallConf *start = asNode(config);
    if (start == nullptr || path == nullptr)
      return;
    SmallConf *found;
    {
      // Create mode is off for the lookup alone, and this block bounds it. A path that does not
      // exist then yields null instead of new nodes that would be deleted at once.
      orb::config::CreateModeScope lookOnly(false);
      // The path is resolved against the start node first and its root second.
      SmallConf *contexts[2] = {start, start->root()};
      found = orb::config::resolvePath(path, contexts);
    }
    // The node the path started from, or one holding it, would leave the caller's handle
    // dangling.
    if (found != nullptr && (found == start || found->isAncestorOf(*start)))
    {
      // Clearing found turns the delete below into a no-op, since deleting a null pointer does
      // nothing.
      errno = orb::config::kBadAddress;
      found = nullptr;
    }
    ORB_REPORT(found != nullptr, kLabelsResource, "%p", static_cast<void *>(found));
    delete found;
  }

  t_bunny_configuration *bunny_configuration_get_root(t_bunny_configuration *config)
  {
    // A null handle has no root, so the result is null without an errno.
    SmallConf *root = config ? asNode(config)->root() : nullptr;
    ORB_REPORT(true, kLabelsLookup, "%p -> %p", config, static_cast<void *>(root));
    return root;
  }

  t_bunny_configuration *bunny_configuration_get_parent(t_bunny_configuration *config)
  {
    SmallConf *parent = config ? asNode(config)->parent : nullptr;
    ORB_REPORT(true, kLabelsLookup, "%p -> %p", config, static_cast<void *>(parent));
    return parent;
  }

  t_bunny_configuration *bunny_configuration_get_child(t_bunny_configuration *config,
                                                       const char *name)
  {
    SmallConf *child = nullptr;
    // Both a null handle and a null name are refused with EINVAL and a null result.
    if (config == nullptr || name == nullptr)
      errno = EINVAL;
    else
      child = asNode(config)->child(name, processState().createMode);
    ORB_REPORT(child != nullptr, kLabelsLookup, "%p conf, %s child -> %p", config,
               name ? name : "(null)", static_cast<void *>(child));
    return child;
  }

  t_bunny_configuration *bunny_configuration_get_case(t_bunny_configuration *config, ssize_t index)
  {
    SmallConf *element = nullptr;
    if (config == nullptr)
      errno = EINVAL;
    else
      element = asNode(config)->element(index, processState().createMode);
    ORB_REPORT(element != nullptr, kLabelsLookup, "%p(%s) conf, %zu index -> %p", config,
               config ? asNode(config)->name.c_str() : "", static_cast<size_t>(index),
               static_cast<void *>(element));
    return element;
  }

  size_t bunny_configuration_get_nbr_case(t_bunny_configuration *config)
  {
    // A null handle counts as having no elements.
    size_t count = config ? asNode(config)->elements().size() : 0;
    ORB_REPORT(true, kLabelsLookup, "%p -> %zu", config, count);
    return count;
  }

  const char *bunny_configuration_get_name(t_bunny_configuration *config)
  {
    // The literal lives for the whole program, so the result is never null. A node named "@" also
    // reports an empty name.
    const char *name = "";
    if (config != nullptr && asNode(config)->name != "@")
      name = asNode(config)->name.c_str();
    ORB_REPORT(true, kLabelsLookup, "%p -> %s", config, name);
    return name;
  }

  void bunny_configuration_create_mode(bool create)
  {
    // The mode holds for the whole process and for every later get_child and get_case call, until
    // it is set again.
    processState().createMode = create;
    ORB_REPORT(true, kLabelsLookup, "%s", truth(create));
  }

  bool bunny_configuration_get_create_mode(void)
  {
    return processState().createMode;
  }

  bool bunny_configuration_get_int(t_bunny_configuration *config, int *out)
  {
    int value = 0;
    // The value is written out only on success, and a null out may be passed just to test whether
    // the node reads as an int.
    bool ok = config != nullptr && asNode(config)->GetInt(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p conf, %p target  -> %s (%d)", config,
               static_cast<void *>(out), truth(ok), value);
    return ok;
  }

  bool bunny_configuration_get_double(t_bunny_configuration *config, double *out)
  {
    double value = 0;
    bool ok = config != nullptr && asNode(config)->GetDouble(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p conf, %p target  -> %s (%f)", config,
               static_cast<void *>(out), truth(ok), value);
    return ok;
  }

  bool bunny_configuration_get_string(t_bunny_configuration *config, const char **out)
  {
    // Starting from an empty text lets the report print a string even when the read fails.
    const char *value = "";
    bool ok = config != nullptr && asNode(config)->GetString(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p conf, %p target  -> %s (%s)", config,
               static_cast<void *>(out), truth(ok), value);
    return ok;
  }

  // The setters drop the expression so that the stored value stands.
  void bunny_configuration_set_int(t_bunny_configuration *config, int value)
  {
    if (config == nullptr)
      return;
    asNode(config)->SetInt(value);
    asNode(config)->setExpression(nullptr);
    ORB_REPORT(true, kLabelsLookup, "%p config, %d value", config, value);
  }

  void bunny_configuration_set_double(t_bunny_configuration *config, double value)
  {
    if (config == nullptr)
      return;
    asNode(config)->SetDouble(value);
    asNode(config)->setExpression(nullptr);
    ORB_REPORT(true, kLabelsLookup, "%p config, %f value", config, value);
  }

  void bunny_configuration_set_string(t_bunny_configuration *config, const char *value)
  {
    if (config == nullptr)
      return;
    // A null value is stored as the empty string.
    asNode(config)->SetString(value ? value : "");
    asNode(config)->setExpression(nullptr);
    ORB_REPORT(true, kLabelsLookup, "%p config, %s value", config, value ? value : "");
  }

  // The node is not looked at. Only the exact, case-sensitive words int, integer, real and string
  // count as types.
  bool bunny_configuration_is_type(t_bunny_configuration *, const char *word)
  {
    if (word == nullptr)
      return false;
    for (const char *type : {"int", "integer", "real", "string"})
      if (std::strcmp(word, type) == 0)
        return true;
    return false;
  }

} // extern "C"
