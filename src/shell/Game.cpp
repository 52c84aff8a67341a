#include "shell/Game.hpp"

#include <algorithm>

#include "ingame/Score.hpp"
#include "objects/Ship.hpp"
#include "shell/Keyboard.hpp"
#include "shell/Layout.hpp"

namespace orb
{

Game::Game(int width, int height)
    : window(bunny_start(static_cast<unsigned int>(width), static_cast<unsigned int>(height), false,
                         "test")),
      // The menus play no sound; the sound library is made after them.
      menus(std::make_shared<OutGame>(nullptr)), canvas(std::make_shared<Bpixelarray>()),
      font(std::make_shared<Bpixelarray>())
{
  canvas->Init(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  font->Init("res/font.png");
  // Every sound is loaded now, so that no sound is first read from disk in the middle of play.
  audio = std::make_shared<Audio>();
  settings = loadSettings(settingsPath);
  scores = loadScores(scoresPath);
  applySettings();
}

void Game::display()
{
  canvas->Clear(0xFF000000);
  Pos size = canvas->GetSize();
  if (playing)
    world->display(*canvas, buttons);
  else
  {
    menus->display(canvas);
    buttons.print(*canvas, Pos(*bunny_get_mouse_position()), "", "");
  }
  if (!window)
    return;
  // Stretch the whole canvas over the window at the size it was opened with; the kit keeps
  // that size as the window's coordinates when the player resizes it. The frame is drawn once:
  // the canvas has the window's opened size, so a second, unscaled copy at the origin would
  // cover the very same pixels and double the cost of presenting.
  double w = window->width;
  double h = window->height;
  s_bunny_vertex_array<4> frame{4,
                                {{{0, 0}, {0, 0}, 0xFFFF00FF},
                                 {{w, 0}, {size.x, 0}, 0xFF000000},
                                 {{w, h}, {size.x, size.y}, 0xFFFF00FF},
                                 {{0, h}, {0, size.y}, 0xFF000000}}};
  bunny_set_geometry(window, BGY_QUADS, &frame, canvas->GetClip());
  bunny_display(window);
}

void Game::loop()
{
  if (!playing)
  {
    menus->loop();
    // The scripted player reads the menu for a moment, then presses Play.
    if (autopilotPlan && ++menuTicks >= menuPause)
    {
      menuTicks = 0;
      command("GoInGame");
    }
    return;
  }
  // A health of exactly 0 goes on.
  if (world->ship->health < 0)
    gameover();
  HeldKeys keys = heldKeys();
  if (playing && autopilotPlan)
  {
    const Autopilot::Move move = pilot.decide(*world);
    keys = move.keys;
    if (!move.button.empty())
      playInGame(move.button);
  }
  world->loop(keys);
}

void Game::autoplay(std::optional<Autopilot::Plan> plan)
{
  autopilotPlan = plan;
  pilot = Autopilot(plan.value_or(Autopilot::Plan{}));
  menuTicks = 0;
}

void Game::playGame()
{
  // The old world goes before the new one is built, so that two never live at once.
  world.reset();
  world = std::make_shared<InGame>(audio);
  if (autopilotPlan)
    pilot = Autopilot(*autopilotPlan);
  playing = true;
  justEnded = false;
}

void Game::gameover()
{
  audio->SFX_player("BigKaboom");
  for (const char *sound :
       {"turretTurn", "shipMove", "turretRoom", "commandRoom", "tolvane space boss"})
    audio->SFX_player_stop(sound);
  buttons.hide("weapon");
  buttons.hide("inGame");
  buttons.show("outGame");
  playing = false;
  const int points = world->score->points;
  newBest = !scores.best || points > *scores.best;
  scores.record(points);
  saveScores(scoresPath, scores);
  justEnded = true;
  showMenuTexts();
}

void Game::manageClick()
{
  command(buttons.checkClick(Pos(*bunny_get_mouse_position())));
}

void Game::command(const std::string &word)
{
  if (playing)
  {
    playInGame(word);
    return;
  }
  // The layout has no "shop" or "option" group: those calls find none and change nothing.
  if (word == "GoInGame")
  {
    // The game's view is shown before its world is built.
    buttons.show("inGame");
    buttons.hide("option");
    buttons.hide("shop");
    menus->closeShop();
    menus->closeOption();
    buttons.hide("outGame");
    playGame();
  }
  else if (word == "OpenShop")
  {
    buttons.show("shop");
    buttons.hide("option");
    menus->openShop();
    menus->closeOption();
  }
  else if (word == "OpenOption")
  {
    buttons.show("option");
    buttons.hide("shop");
    menus->openOption();
    menus->closeShop();
    showMenuTexts();
  }
  else if (word == "closeOption")
  {
    buttons.hide("option");
    menus->closeOption();
  }
  else
    changeSettings(word);
}

void Game::changeSettings(const std::string &word)
{
  const int step = Settings::volumeStep;
  if (word == "ToggleSound")
    settings.sound = !settings.sound;
  else if (word == "MusicDown" || word == "MusicUp")
    settings.musicVolume = std::clamp(settings.musicVolume + (word == "MusicUp" ? step : -step), 0, 100);
  else if (word == "EffectsDown" || word == "EffectsUp")
    settings.effectsVolume =
        std::clamp(settings.effectsVolume + (word == "EffectsUp" ? step : -step), 0, 100);
  else
    return;
  saveSettings(settingsPath, settings);
  applySettings();
  showMenuTexts();
  // What the effects now sound like.
  audio->SFX_player("button");
}

void Game::applySettings()
{
  audio->setVolumes(settings.sound ? settings.musicVolume : 0,
                    settings.sound ? settings.effectsVolume : 0);
}

void Game::showMenuTexts()
{
  if (justEnded && scores.last)
    setLabelText(buttons, "outGame", lastScoreLabel,
                 "Game over - final score " + std::to_string(*scores.last));
  else
    setLabelText(buttons, "outGame", lastScoreLabel,
                 scores.last ? "Last game: " + std::to_string(*scores.last) : "No game played yet");
  if (scores.best)
    setLabelText(buttons, "outGame", bestScoreLabel,
                 "Best score: " + std::to_string(*scores.best) +
                     (justEnded && newBest ? " - a new best!" : ""));
  else
    setLabelText(buttons, "outGame", bestScoreLabel, "No best score yet");
  setLabelText(buttons, "option", soundLabel, settings.sound ? "ON" : "OFF");
  setLabelText(buttons, "option", musicLabel, std::to_string(settings.musicVolume) + " %");
  setLabelText(buttons, "option", effectsLabel, std::to_string(settings.effectsVolume) + " %");
}

void Game::playInGame(const std::string &word)
{
  audio->SFX_player("button");
  world->press(word, viewChange);
}

} // namespace orb
