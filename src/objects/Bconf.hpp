// Bconf: the game's handle on one loaded data file.
#pragma once

#include <string>

#include "config/configuration.h"

namespace orb
{

// Owns the tree it loaded (or adopted) and releases it when it goes away, so that a definition
// that has copied its values leaves nothing behind: the projectile file is read again at every
// shot. Not copyable; a definition reads it by reference.
class Bconf
{
 public:
  // Loads the file in the format its name gives; a failed load leaves the handle empty.
  explicit Bconf(const std::string &path);
  // Takes ownership of a tree built elsewhere (read from memory, say); null is an empty handle.
  explicit Bconf(t_bunny_configuration *tree);
  ~Bconf();
  Bconf(const Bconf &) = delete;
  Bconf &operator=(const Bconf &) = delete;

  // True when there is no tree: the load failed.
  bool operator()() const;
  // Loads the file again, releasing any tree held; true when it failed again.
  bool retry(const std::string &path);
  // The tree, owned by this handle (null after a failed load).
  t_bunny_configuration *Get() const;

 private:
  static t_bunny_configuration *load(const std::string &path);

  t_bunny_configuration *conf;
};

} // namespace orb
