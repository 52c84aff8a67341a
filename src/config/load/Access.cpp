// The C-style access by path: getf, setf, go_get/go_set, casesf, bindf, execute, resolve
// and colours.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Program.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/tree/TextBlock.hpp"
#include "config/configuration.h"
#include "base/saturate.h"

using orb::config::asNode;
using orb::config::executeNode;
using orb::config::kLabelsLookup;
using orb::config::processState;
using orb::config::resolvePath;
using orb::config::SmallConf;

namespace
{

// Builds a path with printf rules; longer paths are cut at the buffer's end. A path that
// holds no conversion and fits, as most do, is used as it stands.
struct PathBuffer
{
  // Points at room by default; for a plain path that fits, the constructor points it at the
  // caller's format string instead, so that string must outlive the buffer.
  const char *text = room;
  // vsnprintf writes at most sizeof(room) bytes and always ends them with a null, so a longer
  // expansion is cut short rather than overrunning.
  char room[orb::config::kMaxPathLength];
  PathBuffer(const char *fmt, va_list args)
  {
    if (fmt == nullptr)
    {
      room[0] = '\0';
      return;
    }
    // strcspn gives the index of the first '%', or the whole length when there is none. For
    // "window.width", plain is 12 and fmt[12] is the terminator, so the format is used with no
    // copy. For "items[%d]", plain is 6 and fmt[6] is '%', so the path goes through vsnprintf.
    const std::size_t plain = std::strcspn(fmt, "%");
    // A plain path too long for room also goes through vsnprintf, which copies it cut to the
    // buffer's size.
    if (fmt[plain] == '\0' && plain < sizeof(room))
      text = fmt;
    else if (std::vsnprintf(room, sizeof(room), fmt, args) < 0)
      room[0] = '\0';
  }
  // A copy would keep text pointing into the other object's room, so copying is forbidden.
  PathBuffer(const PathBuffer &) = delete;
  PathBuffer &operator=(const PathBuffer &) = delete;
};

// The node a path names from config, contexts config then its root.
SmallConf *find(SmallConf *node, const char *path)
{
  // A null handle or path yields null with errno set to EINVAL, which the callers below report as
  // a failed lookup.
  if (node == nullptr || path == nullptr)
  {
    errno = EINVAL;
    return nullptr;
  }
  // resolvePath gets two contexts: the starting node first, then the root of its tree.
  SmallConf *contexts[2] = {node, node->root()};
  return resolvePath(path, contexts);
}

// Runs body with create mode set as asked, restoring it afterwards.
template <typename Body>
auto withCreateMode(bool create, Body body)
{
  // The scope's destructor puts the former mode back after body returns, including on an
  // exception, so a forced mode never leaks into later lookups.
  orb::config::CreateModeScope scope(create);
  return body();
}

const char *truth(bool value)
{
  return value ? "true" : "false";
}

// A node may be deleted through a path unless it holds the handle the path started from.
bool deletable(SmallConf *start, SmallConf *found)
{
  // Deleting the starting node or one of its ancestors would destroy the handle the caller still
  // holds, so the deletion is refused with kBadAddress.
  if (found == start || found->isAncestorOf(*start))
  {
    errno = orb::config::kBadAddress;
    return false;
  }
  return true;
}

} // namespace

extern "C"
{

  // --- getters --------------------------------------------------------------------------------

  t_bunny_configuration *bunny_configuration_go_get_node(t_bunny_configuration *config,
                                                         const char *path)
  {
    // The getters call find without forcing a create mode, so a lookup runs in whatever mode the
    // process state currently holds.
    SmallConf *found = find(asNode(config), path);
    // A null path is printed as "(null)", because passing a null pointer to %s is undefined
    // behaviour.
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %s address -> %p", config,
               path ? path : "(null)", static_cast<void *>(found));
    return found;
  }

  bool bunny_configuration_go_get_int(t_bunny_configuration *config, int *out, const char *path)
  {
    SmallConf *found = find(asNode(config), path);
    // The value is read into a local first, so *out is written only on success and keeps the
    // caller's value on any failure.
    int value = 0;
    bool ok = found != nullptr && found->GetInt(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %s address -> %s (%d)", config,
               static_cast<void *>(out), path ? path : "(null)", truth(ok), ok ? value : 0);
    return ok;
  }

  bool bunny_configuration_go_get_double(t_bunny_configuration *config, double *out,
                                         const char *path)
  {
    SmallConf *found = find(asNode(config), path);
    double value = 0;
    bool ok = found != nullptr && found->GetDouble(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %s address -> %s (%f)", config,
               static_cast<void *>(out), path ? path : "(null)", truth(ok), ok ? value : NAN);
    return ok;
  }

  bool bunny_configuration_go_get_string(t_bunny_configuration *config, const char **out,
                                         const char *path)
  {
    SmallConf *found = find(asNode(config), path);
    // Starts as an empty literal so the report always prints a valid string, even when GetString
    // fails.
    const char *value = "";
    bool ok = found != nullptr && found->GetString(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %s address -> %s (%s)", config,
               static_cast<void *>(out), path ? path : "(null)", truth(ok), ok ? value : "");
    return ok;
  }

  bool bunny_configuration_vgetf_node(t_bunny_configuration *config, t_bunny_configuration **out,
                                      const char *fmt, va_list args)
  {
    // Building the buffer consumes args; the list is not used again afterwards.
    PathBuffer path(fmt, args);
    t_bunny_configuration *found = bunny_configuration_go_get_node(config, path.text);
    // out is written only when the path names a node, so a miss leaves the caller's pointer
    // unchanged.
    if (found != nullptr && out != nullptr)
      *out = found;
    return found != nullptr;
  }

  bool bunny_configuration_vgetf_int(t_bunny_configuration *config, int *out, const char *fmt,
                                     va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_get_int(config, out, path.text);
  }

  bool bunny_configuration_vgetf_bool(t_bunny_configuration *config, bool *out, const char *fmt,
                                      va_list args)
  {
    PathBuffer path(fmt, args);
    // A boolean is stored and read as an integer: any nonzero value such as 2 or -1 gives true,
    // and 0 gives false.
    int value;
    if (!bunny_configuration_go_get_int(config, &value, path.text))
      return false;
    if (out != nullptr)
      *out = value != 0;
    return true;
  }

  bool bunny_configuration_vgetf_double(t_bunny_configuration *config, double *out, const char *fmt,
                                        va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_get_double(config, out, path.text);
  }

  bool bunny_configuration_vgetf_string(t_bunny_configuration *config, const char **out,
                                        const char *fmt, va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_get_string(config, out, path.text);
  }

// Usable only as a function's last statement, since it returns. It needs the last named parameter
// to be fmt, and it calls va_end before returning whatever the wrapped call gave.
#define ORB_VARIADIC(call)                                                                         \
  va_list args;                                                                                    \
  va_start(args, fmt);                                                                             \
  auto result = call;                                                                              \
  va_end(args);                                                                                    \
  return result

  bool bunny_configuration_getf_node(t_bunny_configuration *config, t_bunny_configuration **out,
                                     const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vgetf_node(config, out, fmt, args));
  }
  bool bunny_configuration_getf_int(t_bunny_configuration *config, int *out, const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vgetf_int(config, out, fmt, args));
  }
  bool bunny_configuration_getf_bool(t_bunny_configuration *config, bool *out, const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vgetf_bool(config, out, fmt, args));
  }
  bool bunny_configuration_getf_double(t_bunny_configuration *config, double *out, const char *fmt,
                                       ...)
  {
    ORB_VARIADIC(bunny_configuration_vgetf_double(config, out, fmt, args));
  }
  bool bunny_configuration_getf_string(t_bunny_configuration *config, const char **out,
                                       const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vgetf_string(config, out, fmt, args));
  }

  // --- setters --------------------------------------------------------------------------------

  bool bunny_configuration_go_set_int(t_bunny_configuration *config, int value, const char *path)
  {
    // The lookup runs with create mode on, unlike the getters, and the former mode is restored
    // once find returns.
    SmallConf *found = withCreateMode(true, [&] { return find(asNode(config), path); });
    if (found != nullptr)
    {
      found->SetInt(value);
      // Dropping the expression turns the node into a constant; resolve computes only nodes that
      // still hold an expression, so the value just set is not overwritten later.
      found->setExpression(nullptr);
    }
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %d value, %s address -> %s", config,
               value, path ? path : "(null)", truth(found != nullptr));
    return found != nullptr;
  }

  bool bunny_configuration_go_set_double(t_bunny_configuration *config, double value,
                                         const char *path)
  {
    SmallConf *found = withCreateMode(true, [&] { return find(asNode(config), path); });
    if (found != nullptr)
    {
      found->SetDouble(value);
      found->setExpression(nullptr);
    }
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %f value, %s address -> %s", config,
               value, path ? path : "(null)", truth(found != nullptr));
    return found != nullptr;
  }

  bool bunny_configuration_go_set_string(t_bunny_configuration *config, const char *value,
                                         const char *path)
  {
    SmallConf *found = withCreateMode(true, [&] { return find(asNode(config), path); });
    if (found != nullptr)
    {
      // A null value is stored as the empty string.
      found->SetString(value ? value : "");
      found->setExpression(nullptr);
    }
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %s value, %s address -> %s", config,
               value ? value : "(null)", path ? path : "(null)", truth(found != nullptr));
    return found != nullptr;
  }

  bool bunny_configuration_vsetf_node(t_bunny_configuration *config, t_bunny_configuration *value,
                                      const char *fmt, va_list args)
  {
    PathBuffer path(fmt, args);
    SmallConf *start = asNode(config);
    bool ok;
    // A null value means "delete". The lookup runs with create mode off, so deleting a path that
    // does not exist never creates it first.
    if (value == nullptr)
    {
      SmallConf *found = withCreateMode(false, [&] { return find(start, path.text); });
      ok = found != nullptr && deletable(start, found);
      if (ok)
        delete found;
    }
    else
    {
      SmallConf *found = withCreateMode(true, [&] { return find(start, path.text); });
      ok = found != nullptr;
      // The node at the path is assigned from the given tree; value stays with the caller, who
      // keeps ownership of it.
      if (ok)
        *found = *asNode(value);
    }
    // path.text is never null here, because PathBuffer falls back to an empty string.
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p value, %s address -> %s", config, value, path.text,
               truth(ok));
    return ok;
  }

  bool bunny_configuration_vsetf_int(t_bunny_configuration *config, int value, const char *fmt,
                                     va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_set_int(config, value, path.text);
  }

  bool bunny_configuration_vsetf_double(t_bunny_configuration *config, double value,
                                        const char *fmt, va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_set_double(config, value, path.text);
  }

  bool bunny_configuration_vsetf_string(t_bunny_configuration *config, const char *value,
                                        const char *fmt, va_list args)
  {
    PathBuffer path(fmt, args);
    return bunny_configuration_go_set_string(config, value, path.text);
  }

  bool bunny_configuration_setf_node(t_bunny_configuration *config, t_bunny_configuration *value,
                                     const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vsetf_node(config, value, fmt, args));
  }
  bool bunny_configuration_setf_int(t_bunny_configuration *config, int value, const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vsetf_int(config, value, fmt, args));
  }
  bool bunny_configuration_setf_double(t_bunny_configuration *config, double value, const char *fmt,
                                       ...)
  {
    ORB_VARIADIC(bunny_configuration_vsetf_double(config, value, fmt, args));
  }
  bool bunny_configuration_setf_string(t_bunny_configuration *config, const char *value,
                                       const char *fmt, ...)
  {
    ORB_VARIADIC(bunny_configuration_vsetf_string(config, value, fmt, args));
  }

  // --- paths given as steps -------------------------------------------------------------------

  static SmallConf *followSteps(SmallConf *node, size_t count, va_list args)
  {
    // Each step consumes one intptr_t from args; the walk stops early at the first step that finds
    // nothing, and the rest of the arguments are left unread.
    for (size_t step = 0; step < count && node != nullptr; ++step)
    {
      intptr_t value = va_arg(args, intptr_t);
      // A positive value is a pointer to a child's name; zero or a negative value is a negated
      // element index. For example, the steps (intptr_t)"size" and -1 go to child "size", then to
      // its element 1, and a step of 0 selects element 0.
      if (value > 0)
        node = node->child(reinterpret_cast<const char *>(value), processState().createMode);
      else
        node = node->element(static_cast<long>(-value), processState().createMode);
    }
    return node;
  }

  t_bunny_configuration *bunny_configuration_go_get_node_va(t_bunny_configuration *config,
                                                            size_t count, ...)
  {
    va_list args;
    va_start(args, count);
    // With a null config no step is read, and the result is null.
    SmallConf *found = config ? followSteps(asNode(config), count, args) : nullptr;
    va_end(args);
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p conf, %zu params, ... -> %p", config, count,
               static_cast<void *>(found));
    return found;
  }

  bool bunny_configuration_go_get_int_va(t_bunny_configuration *config, int *out, size_t count, ...)
  {
    va_list args;
    va_start(args, count);
    SmallConf *found = config ? followSteps(asNode(config), count, args) : nullptr;
    va_end(args);
    int value = 0;
    bool ok = found != nullptr && found->GetInt(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %zu params, ... -> %s (%d)", config,
               static_cast<void *>(out), count, truth(ok), ok ? value : 0);
    return ok;
  }

  bool bunny_configuration_go_get_double_va(t_bunny_configuration *config, double *out,
                                            size_t count, ...)
  {
    va_list args;
    va_start(args, count);
    SmallConf *found = config ? followSteps(asNode(config), count, args) : nullptr;
    va_end(args);
    double value = 0;
    bool ok = found != nullptr && found->GetDouble(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %zu params, ... -> %s (%f)", config,
               static_cast<void *>(out), count, truth(ok), ok ? value : NAN);
    return ok;
  }

  bool bunny_configuration_go_get_string_va(t_bunny_configuration *config, const char **out,
                                            size_t count, ...)
  {
    va_list args;
    va_start(args, count);
    SmallConf *found = config ? followSteps(asNode(config), count, args) : nullptr;
    va_end(args);
    const char *value = "";
    bool ok = found != nullptr && found->GetString(value);
    if (ok && out != nullptr)
      *out = value;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p target, %zu params, ... -> %s (%s)", config,
               static_cast<void *>(out), count, truth(ok), ok ? value : "");
    return ok;
  }

  // --- counts and bindings --------------------------------------------------------------------

  ssize_t bunny_configuration_casesf(t_bunny_configuration *config, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    PathBuffer path(fmt, args);
    va_end(args);
    // Counting runs with create mode off, so asking about an absent path does not create it.
    SmallConf *found = withCreateMode(false, [&] { return find(asNode(config), path.text); });
    // Only array elements are counted, not named fields. An absent path gives -1, which stays
    // distinct from an existing node with no elements (0).
    ssize_t count = found ? static_cast<ssize_t>(found->elements().size()) : -1;
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %s address -> %zd", config, path.text,
               count);
    return count;
  }

} // extern "C"

namespace
{

// Variable is deduced from the pointer type, so each bindf wrapper reaches the Bind overload for
// its own type.
template <typename Variable>
bool bindAt(t_bunny_configuration *config, Variable *variable, const char *fmt, va_list args)
{
  PathBuffer path(fmt, args);
  // Binding runs with create mode on. errno is set here only for a null variable; a failed lookup
  // keeps the errno that find left.
  SmallConf *found = withCreateMode(true, [&] { return find(asNode(config), path.text); });
  bool ok = found != nullptr && variable != nullptr;
  if (ok)
    found->Bind(variable);
  else if (variable == nullptr)
    errno = EINVAL;
  ORB_REPORT(ok, kLabelsLookup, "%p config, %p variable, %s address -> %s", config,
             static_cast<void *>(variable), path.text, truth(ok));
  return ok;
}

} // namespace

extern "C"
{

  bool bunny_configuration_bindf_int(t_bunny_configuration *config, int *variable, const char *fmt,
                                     ...)
  {
    ORB_VARIADIC(bindAt(config, variable, fmt, args));
  }
  bool bunny_configuration_bindf_bool(t_bunny_configuration *config, bool *variable,
                                      const char *fmt, ...)
  {
    ORB_VARIADIC(bindAt(config, variable, fmt, args));
  }
  bool bunny_configuration_bindf_char(t_bunny_configuration *config, char *variable,
                                      const char *fmt, ...)
  {
    ORB_VARIADIC(bindAt(config, variable, fmt, args));
  }
  bool bunny_configuration_bindf_double(t_bunny_configuration *config, double *variable,
                                        const char *fmt, ...)
  {
    ORB_VARIADIC(bindAt(config, variable, fmt, args));
  }
  bool bunny_configuration_bindf_string(t_bunny_configuration *config, char **variable,
                                        const char *fmt, ...)
  {
    ORB_VARIADIC(bindAt(config, variable, fmt, args));
  }

  bool bunny_configuration_unbindf(t_bunny_configuration *config, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    PathBuffer path(fmt, args);
    va_end(args);
    // Unbinding looks up without creating, so an absent path simply fails.
    SmallConf *found = withCreateMode(false, [&] { return find(asNode(config), path.text); });
    if (found != nullptr)
      found->Unbind();
    ORB_REPORT(found != nullptr, kLabelsLookup, "%p config, %s address -> %s", config, path.text,
               truth(found != nullptr));
    return found != nullptr;
  }

  // --- programs -------------------------------------------------------------------------------

  bool bunny_configuration_execute(t_bunny_configuration *config, t_bunny_configuration *parameters,
                                   t_bunny_configuration *context)
  {
    // executeNode runs only with a non-null config; errno is set here only for that null case, and
    // other failures keep whatever errno executeNode left.
    bool ok =
        config != nullptr && executeNode(*asNode(config), asNode(parameters), asNode(context));
    if (config == nullptr)
      errno = EINVAL;
    ORB_REPORT(ok, kLabelsLookup, "%p config, %p parameters, %p context -> %s", config, parameters,
               context, truth(ok));
    return ok;
  }

} // extern "C"

namespace
{

// Finds and executes the node at a path; null when either fails.
SmallConf *executeAt(t_bunny_configuration *config, t_bunny_configuration *parameters,
                     const char *fmt, va_list args)
{
  PathBuffer path(fmt, args);
  // The program node must already exist; it is executed with the given parameters and no context.
  // On success the result is the node that resolved() gives for it.
  SmallConf *found = withCreateMode(false, [&] { return find(asNode(config), path.text); });
  bool ok = found != nullptr && executeNode(*found, asNode(parameters), nullptr);
  ORB_REPORT(ok, kLabelsLookup, "%p config, %p parameters, %s address -> %s", config, parameters,
             path.text, truth(ok));
  return ok ? found->resolved() : nullptr;
}

} // namespace

extern "C"
{

  bool bunny_configuration_executef_node(t_bunny_configuration *config, t_bunny_configuration **out,
                                         t_bunny_configuration *parameters, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    SmallConf *done = executeAt(config, parameters, fmt, args);
    va_end(args);
    if (done == nullptr)
      return false;
    // The program's text result is taken as a path and resolved against config alone, without the
    // root as a second context. For example, a result text of "colors.red" selects that node under
    // config.
    SmallConf *contexts[1] = {asNode(config)};
    SmallConf *found = resolvePath(done->value_text, contexts);
    if (found == nullptr)
      return false;
    if (out != nullptr)
      *out = found;
    return true;
  }

  bool bunny_configuration_executef_string(t_bunny_configuration *config, const char **out,
                                           t_bunny_configuration *parameters, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    SmallConf *done = executeAt(config, parameters, fmt, args);
    va_end(args);
    if (done != nullptr && out != nullptr)
      *out = done->value_text.c_str();
    return done != nullptr;
  }

  bool bunny_configuration_executef_int(t_bunny_configuration *config, int *out,
                                        t_bunny_configuration *parameters, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    SmallConf *done = executeAt(config, parameters, fmt, args);
    va_end(args);
    // The program's numeric result is read from real_cache and converted through saturateToInt.
    if (done != nullptr && out != nullptr)
      *out = orb::saturateToInt(done->real_cache);
    return done != nullptr;
  }

  bool bunny_configuration_executef_double(t_bunny_configuration *config, double *out,
                                           t_bunny_configuration *parameters, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    SmallConf *done = executeAt(config, parameters, fmt, args);
    va_end(args);
    if (done != nullptr && out != nullptr)
      *out = done->real_cache;
    return done != nullptr;
  }

  bool bunny_configuration_executef_bool(t_bunny_configuration *config, bool *out,
                                         t_bunny_configuration *parameters, const char *fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    SmallConf *done = executeAt(config, parameters, fmt, args);
    va_end(args);
    // The boolean is true when the converted integer is nonzero.
    if (done != nullptr && out != nullptr)
      *out = orb::saturateToInt(done->real_cache) != 0;
    return done != nullptr;
  }

} // extern "C"

namespace
{

// Freezes computed values; every node is tried even after a failure.
bool freeze(SmallConf &node, unsigned depth)
{
  // The depth bound stops the recursion on trees too deep to walk, failing with kBadAddress.
  if (depth > orb::config::kMaxDepth * 16)
  {
    errno = orb::config::kBadAddress;
    return false;
  }
  bool ok = true;
  // A node with a ".prototype" child is not computed, and it keeps its expression.
  if (node.expression() && !node.children().find(".prototype"))
  {
    ok = orb::config::computeValue(
        node, orb::config::EvalContext{node.root(), &node, node.parent, nullptr});
    // The expression is dropped only on success, so a failed computation stays in place for a
    // later resolve.
    if (ok)
      node.setExpression(nullptr);
  }
  // A computation below may add or take out nodes here: the walk goes over the nodes there
  // were, which stay valid until the whole resolve is over.
  std::vector<SmallConf *> below = node.fields();
  // Named fields are visited first, then array elements.
  below.insert(below.end(), node.elements().begin(), node.elements().end());
  for (SmallConf *next : below)
    ok = freeze(*next, depth + 1) && ok;
  // The text block is resolved after all the children, so it sees their values already frozen.
  if (node.text_block)
    ok = orb::config::resolveTextBlock(
             node, orb::config::EvalContext{node.root(), &node, node.parent, nullptr}) &&
         ok;
  return ok;
}

} // namespace

extern "C"
{

  bool bunny_configuration_resolve(t_bunny_configuration *config)
  {
    // One computation: what it buries is deleted at the end, and its copies share one bound.
    orb::config::EvalLevel level;
    bool ok = config != nullptr && freeze(*asNode(config), 0);
    if (config == nullptr)
      errno = EINVAL;
    ORB_REPORT(ok, kLabelsLookup, "%p config -> %s", config, truth(ok));
    return ok;
  }

  // --- colours --------------------------------------------------------------------------------

  int bunny_color_configuration(const char *path, uint32_t *color, t_bunny_configuration *config)
  {
    // Return codes: 1 when the path names nothing, 0 when the node is there but cannot be read as
    // a colour, and 2 on success.
    SmallConf *node = find(asNode(config), path);
    if (node == nullptr)
      return 1;
    node = node->resolved();
    if (node == nullptr)
      return 0;
    // Red, green, blue and alpha; the alpha default of 255 makes a colour without one opaque.
    int channel[4] = {0, 0, 0, 255};
    // Reads count elements in order into the channels that slots lists; stops at the first element
    // that is not an integer.
    auto read = [&](std::size_t count, const int *slots)
    {
      for (std::size_t i = 0; i < count; ++i)
        if (!node->elements()[i]->GetInt(channel[slots[i]]))
          return false;
      return true;
    };
    switch (node->elements().size())
    {
    // With zero or one element the node is read as a plain value of its own, either a string or an
    // integer.
    case 0:
    case 1:
    { // one element reads as a plain value
      const char *text;
      // "#ff8000" gives rgb 0xff8000 and channels 255, 128 and 0. Shorter strings are not
      // expanded: "#fff" gives 0x000fff, that is 0, 15 and 255.
      if (node->GetString(text) && text[0] == '#')
      {
        std::uint32_t rgb = 0;
        std::size_t digits = 0;
        // The digit is fetched before the count is tested, and the test digits <= 6 lets a seventh
        // digit be counted, so an overlong string is rejected below.
        for (char c; std::isxdigit(static_cast<unsigned char>(c = text[1 + digits])) && digits <= 6;
             ++digits)
          rgb = rgb << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        // Rejects an empty hex part, more than six digits, or any trailing non-hex character.
        if (digits == 0 || digits > 6 || text[1 + digits] != '\0')
          return 0;
        channel[0] = static_cast<int>((rgb >> 16) & 0xFF);
        channel[1] = static_cast<int>((rgb >> 8) & 0xFF);
        channel[2] = static_cast<int>(rgb & 0xFF);
      }
      else
      {
        int gray;
        if (!node->GetInt(gray))
          return 0;
        // A single integer is a grey level: 128 gives (128, 128, 128, 255).
        channel[0] = channel[1] = channel[2] = gray;
      }
      break;
    }
    case 2:
    {
      // Two elements are grey and alpha: [200, 100] gives (200, 200, 200, 100).
      const int slots[] = {0, 3};
      if (!read(2, slots))
        return 0;
      channel[1] = channel[2] = channel[0];
      break;
    }
    case 3:
    case 4:
    {
      // Three elements give red, green and blue with alpha left at 255; a fourth element sets
      // alpha.
      const int slots[] = {0, 1, 2, 3};
      if (!read(node->elements().size(), slots))
        return 0;
      break;
    }
    default:
      return 0;
    }
    // Red lands in the low byte and alpha in the high byte: (255, 128, 0, 255) packs to
    // 0xFF0080FF. Each channel is masked first, so 300 becomes 44.
    if (color != nullptr)
      *color = static_cast<uint32_t>(channel[0] & 0xFF) |
               static_cast<uint32_t>(channel[1] & 0xFF) << 8 |
               static_cast<uint32_t>(channel[2] & 0xFF) << 16 |
               static_cast<uint32_t>(channel[3] & 0xFF) << 24;
    return 2;
  }

} // extern "C"
