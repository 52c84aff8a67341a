// A C++ program over the configuration library's public header: it reads the ship (Rivode)
// and the settings (JSON) like the C example, holds each tree in a unique_ptr, changes a
// setting and writes the settings back out in Rivode.
// Usage: read_cpp SHIP.dab SETTINGS.json
#include <config/configuration.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace
{

struct Free
{
  void operator()(t_bunny_configuration *config) const { bunny_delete_configuration(config); }
};
using Tree = std::unique_ptr<t_bunny_configuration, Free>;

Tree load(const char *file)
{
  Tree tree(bunny_load_configuration(bunny_which_format(file), file, nullptr));
  if (!tree)
    std::cerr << "read_cpp: " << file << ": " << bunny_strerror(errno) << "\n";
  return tree;
}

std::optional<std::string> text(t_bunny_configuration *config, const char *path)
{
  const char *out;
  if (!bunny_configuration_go_get_string(config, &out, path))
    return std::nullopt;
  return out;
}

std::optional<double> number(t_bunny_configuration *config, const char *path)
{
  double out;
  if (!bunny_configuration_go_get_double(config, &out, path))
    return std::nullopt;
  return out;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 3)
  {
    std::cerr << "usage: " << argv[0] << " SHIP.dab SETTINGS.json\n";
    return 2;
  }
  Tree ship = load(argv[1]);
  Tree settings = load(argv[2]);
  if (!ship || !settings)
    return 1;

  auto name = text(ship.get(), "Ship.name");
  auto damage = number(ship.get(), "Ship.damage");
  if (!name || !damage)
  {
    std::cerr << "read_cpp: the ship has no name or damage\n";
    return 1;
  }
  std::cout << *name << " deals " << *damage << " with";
  for (ssize_t i = 0; i < bunny_configuration_casesf(ship.get(), "Ship.weapon"); ++i)
  {
    const char *weapon;
    if (bunny_configuration_getf_string(ship.get(), &weapon, "Ship.weapon[%zd]", i))
      std::cout << ' ' << weapon;
  }
  std::cout << '\n';

  if (!bunny_configuration_go_set_double(settings.get(), 0.5, "volume"))
    return 1;
  bool complete = false;
  std::unique_ptr<char, decltype(&std::free)> rivode(
      bunny_configuration_write(settings.get(), &complete), &std::free);
  if (!rivode || !complete)
  {
    std::cerr << "read_cpp: the settings cannot be written in Rivode\n";
    return 1;
  }
  std::cout << rivode.get();
  return 0;
}
