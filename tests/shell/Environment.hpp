// Environment variables set for as long as a test needs them.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "../kit/tga.hpp"

namespace orb::test
{

// Sets (or, with a null value, removes) an environment variable for as long as it lives, then
// puts the former value back.
class Variable
{
 public:
  Variable(const char *name, const char *value) : name(name)
  {
    if (const char *old = std::getenv(name))
      former = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Variable()
  {
    if (former)
      ::setenv(name, former->c_str(), 1);
    else
      ::unsetenv(name);
  }
  Variable(const Variable &) = delete;
  Variable &operator=(const Variable &) = delete;

 private:
  const char *name;
  std::optional<std::string> former;
};

// The player's settings and scores kept in a scratch directory of the test's own, never in the
// home of whoever runs the tests.
class ScratchPlayer
{
 public:
  const std::filesystem::path &path() const { return dir.path(); }

 private:
  fixture::TempDir dir;
  Variable config{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
  Variable data{"XDG_DATA_HOME", (dir.path() / "data").c_str()};
};

} // namespace orb::test
