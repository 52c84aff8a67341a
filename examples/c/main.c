/* A C program reading a ship written in Rivode and a program's settings written in JSON
** through the configuration library's one public header.
** Usage: read_c SHIP.dab SETTINGS.json */
#include <config/configuration.h>

#include <errno.h>
#include <stdio.h>

static int fail(const char *what)
{
  fprintf(stderr, "read_c: %s: %s\n", what, bunny_strerror(errno));
  return 1;
}

static int print_ship(const char *file)
{
  /* The format follows from the file name's ending; ".dab" is Rivode. */
  t_bunny_configuration *ship = bunny_load_configuration(bunny_which_format(file), file, NULL);
  if (ship == NULL)
    return fail(file);
  const char *name;
  double mass, damage;
  bool heavy;
  /* damage and heavy are computed from other values when they are read. */
  if (!bunny_configuration_getf_string(ship, &name, "Ship.name") ||
      !bunny_configuration_getf_double(ship, &mass, "Ship.mass") ||
      !bunny_configuration_getf_double(ship, &damage, "Ship.damage") ||
      !bunny_configuration_getf_bool(ship, &heavy, "Ship.heavy"))
  {
    bunny_delete_configuration(ship);
    return fail("a value of the ship is missing");
  }
  printf("%s: mass %g, damage %g%s\n", name, mass, damage, heavy ? ", heavy" : "");
  ssize_t weapons = bunny_configuration_casesf(ship, "Ship.weapon");
  for (ssize_t i = 0; i < weapons; ++i)
  {
    const char *weapon;
    if (bunny_configuration_getf_string(ship, &weapon, "Ship.weapon[%zd]", i))
      printf("  weapon %s\n", weapon);
  }
  bunny_delete_configuration(ship);
  return 0;
}

static int print_settings(const char *file)
{
  t_bunny_configuration *settings =
      bunny_load_configuration(bunny_which_format(file), file, NULL);
  if (settings == NULL)
    return fail(file);
  const char *title;
  int width, height;
  double volume;
  if (!bunny_configuration_getf_string(settings, &title, "window.title") ||
      !bunny_configuration_getf_int(settings, &width, "window.width") ||
      !bunny_configuration_getf_int(settings, &height, "window.height") ||
      !bunny_configuration_getf_double(settings, &volume, "volume"))
  {
    bunny_delete_configuration(settings);
    return fail("a setting is missing");
  }
  printf("window \"%s\" %dx%d, volume %g, keys", title, width, height, volume);
  t_bunny_configuration *keys = bunny_configuration_go_get_node(settings, "keys");
  size_t count = keys ? bunny_configuration_get_nbr_case(keys) : 0;
  for (size_t i = 0; i < count; ++i)
  {
    const char *key;
    if (bunny_configuration_get_string(bunny_configuration_get_case(keys, (ssize_t)i), &key))
      printf(" %s", key);
  }
  printf("\n");
  bunny_delete_configuration(settings);
  return 0;
}

int main(int argc, char **argv)
{
  if (argc != 3)
  {
    fprintf(stderr, "usage: %s SHIP.dab SETTINGS.json\n", argv[0]);
    return 2;
  }
  /* The library says on this channel what failed and where: the file and line of a syntax
  ** error, the path of a missing value. */
  bunny_set_error_descriptor(2);
  if (print_ship(argv[1]) != 0 || print_settings(argv[2]) != 0)
    return 1;
  return 0;
}
