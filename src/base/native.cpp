// The registry of native functions callable by name from data files.
#include "base/native.h"

#include <map>
#include <new>
#include <string>

namespace
{

std::map<std::string, t_bunny_native_function, std::less<>> &registry()
{
  // std::less<> lets find take a string_view without building a std::string.
  static std::map<std::string, t_bunny_native_function, std::less<>> functions;
  return functions;
}

} // namespace

extern "C"
{

  bool bunny_register_native(const char *name, t_bunny_native_function function)
  {
    if (name == nullptr || name[0] == '\0')
      return false;
    try
    {
      // Erasing an absent name does nothing, so removing an unregistered name still answers true.
      if (function == nullptr)
        registry().erase(name);
      else
        registry()[name] = function;
      return true;
    }
    catch (const std::bad_alloc &)
    {
      return false;
    }
  }

  t_bunny_native_function bunny_get_native(const char *name)
  {
    if (name == nullptr)
      return nullptr;
    auto found = registry().find(std::string_view(name));
    return found == registry().end() ? nullptr : found->second;
  }

} // extern "C"
