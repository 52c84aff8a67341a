// Building the world of one game, and the sounds it plays.
#include <array>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "audio/Audio.hpp"
#include "canvas/Bpixelarray.hpp"
#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "objects/Keys.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"

namespace orb
{
namespace
{

// A whole coordinate from -worldSpan/2 to worldSpan/2 - 1.
double randomCoordinate()
{
  // With a span of 1000, rand() % 1000 gives 0 to 999, and subtracting 500 gives -500 to 499.
  return static_cast<double>(std::rand() % InGame::worldSpan - InGame::worldSpan / 2);
}

// Draws x first, then y.
void placeAtRandom(Obj &obj)
{
  obj.position.x = randomCoordinate();
  obj.position.y = randomCoordinate();
}

std::shared_ptr<Bpixelarray> picture(const char *path)
{
  auto canvas = std::make_shared<Bpixelarray>();

  canvas->Init(path);
  return canvas;
}

} // namespace

InGame::InGame(std::shared_ptr<Audio> sounds)
    : score(std::make_shared<Score>()), navTab(picture("res/sprit/navTab.png")),
      turretTab(picture("res/sprit/turretTab.png")), audio(std::move(sounds)),
      font(picture("res/font.png"))
{
  // The ping and beacon settings stay loaded: each radar ring builds its pings from pingConf, and
  // the beacon below is built from baliseConf.
  pingConf.LoadConfFile(keys::pingFile);
  baliseConf.LoadConfFile(keys::baliseFile);

  ShipConf shipConf;
  shipConf.LoadConfFile(keys::shipFile);
  ship = std::make_shared<Ship>(shipConf, newId());
  std::cout << "ship load " << std::endl;

  ObjConf rockConf;
  std::array<ObjConf, std::size(keys::planetFiles)> planetConfs;
  rockConf.LoadConfFile(keys::rockFile);
  for (std::size_t i = 0; i < planetConfs.size(); ++i)
    planetConfs[i].LoadConfFile(keys::planetFiles[i]);

  // Rocks and planets both go into objects, so it is sized for both.
  objects.reserve(rockCount + planetCount);
  for (int i = 0; i < rockCount; ++i)
  {
    auto rock = std::make_shared<Obj>(rockConf, newId());
    placeAtRandom(*rock);
    objects.push_back(std::move(rock));
  }
  planets.reserve(planetCount);
  for (int i = 0; i < planetCount; ++i)
  {
    // The identifier is taken before the kind is drawn.
    const std::int32_t id = newId();
    const std::size_t kind = static_cast<std::size_t>(std::rand()) % planetConfs.size();
    auto planet = std::make_shared<Obj>(planetConfs[kind], id);
    placeAtRandom(*planet);
    // A planet is shared: objects ticks and lights it with the rest, and planets keeps it as a
    // possible target.
    objects.push_back(planet);
    planets.push_back(std::move(planet));
  }

  auto beacon = std::make_shared<Obj>(baliseConf, newId());
  // Needs planetCount of at least one. The beacon starts on the first planet and takes its name,
  // and actionLoop moves it onto the target each tick.
  target = planets.front();
  beacon->position = target->position;
  beacon->name = target->name;
  balises.push_back(std::move(beacon));

  playLoop("commandRoom");
  playLoop("tolvane space boss");
}

std::int32_t InGame::newId()
{
  // Once nextId reaches the largest int32_t, each further call returns that same value.
  if (nextId < std::numeric_limits<std::int32_t>::max())
    ++nextId;
  return nextId;
}

std::shared_ptr<Weapon> InGame::weapon() const
{
  // A negative or too large currentWeapon gives null, which shoot treats as nothing to fire.
  if (currentWeapon < 0 || static_cast<std::size_t>(currentWeapon) >= ship->weapons.size())
    return nullptr;
  return ship->weapons[static_cast<std::size_t>(currentWeapon)];
}

// Words are matched exactly, and any other word does nothing. The weapon and view words pass
// curtain on to changePlan.
void InGame::press(const std::string &word, double curtain)
{
  if (word == "SendPackage")
  {
    play("deliver");
    deliver();
  }
  else if (word == "PrevWeapon")
    changePlan(previousWeapon, curtain);
  else if (word == "NextWeapon")
    changePlan(nextWeapon, curtain);
  else if (word == "tiiiire")
    shoot();
  else if (word == "GoWeapon" || word == "GoNav")
    changePlan(switchView, curtain);
}

void InGame::play(const char *name)
{
  if (audio)
    audio->SFX_player(name);
}

void InGame::playLoop(const char *name)
{
  if (!audio)
    return;
  // The sound is set to loop before it is started.
  audio->SFX_player_loop(name, true);
  audio->SFX_player(name);
}

void InGame::stop(const char *name)
{
  if (audio)
    audio->SFX_player_stop(name);
}

} // namespace orb
