/*
 * Wraps one configuration tree, either loaded from a file in the format its name gives or adopted,
 * and releases it on destruction or before a reload; operator() and retry return true on failure.
 */
#include "objects/Bconf.hpp"

namespace orb
{

t_bunny_configuration *Bconf::load(const std::string &path)
{
  return bunny_load_configuration(bunny_which_format(path.c_str()), path.c_str(), nullptr, "");
}

Bconf::Bconf(const std::string &path) : conf(load(path)) {}

Bconf::Bconf(t_bunny_configuration *tree) : conf(tree) {}

Bconf::~Bconf()
{
  if (conf != nullptr)
    bunny_delete_configuration(conf);
}

bool Bconf::operator()() const
{
  return conf == nullptr;
}

bool Bconf::retry(const std::string &path)
{
  if (conf != nullptr)
    bunny_delete_configuration(conf);
  conf = load(path);
  return conf == nullptr;
}

t_bunny_configuration *Bconf::Get() const
{
  return conf;
}

} // namespace orb
