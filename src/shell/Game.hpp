// The application: the window, the frame canvas every frame is drawn into, and the font.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/Audio.hpp"
#include "canvas/Bpixelarray.hpp"
#include "ingame/Autopilot.hpp"
#include "ingame/InGame.hpp"
#include "kit/window.h"
#include "shell/PlayerFiles.hpp"
#include "ui/ButonManager.hpp"
#include "ui/OutGame.hpp"

namespace orb
{

class Game
{
 public:
  // Opens the window (null when it cannot be opened: the caller must not go on) and creates
  // the frame canvas at that size and the font from "res/font.png".
  Game(int width, int height);
  // Releases the members in reverse order; the window is left to the caller to close.
  ~Game() = default;
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  // One frame: clear the canvas to opaque black, let the current screen draw, show it.
  void display();
  // One tick: in a game, the game-over test and then one tick of the world with the keys the
  // keyboard holds (also in the tick that ended it); otherwise the menus' tick. Under the
  // scripted player, its keys stand in for the keyboard's, its button comes before the world's
  // tick, and on the menu it presses Play.
  void loop();
  // Hands the controls to the scripted player, for this game and every one after it; none
  // hands them back.
  void autoplay(std::optional<Autopilot::Plan> plan);
  // Ticks the scripted player spends on the menu before it presses Play.
  static constexpr int menuPause = 180;
  // A mouse press at the current pointer position: acts on the command word of the visible
  // button under it. In a game every press plays "button" first, also one that hits nothing.
  void manageClick();
  // Builds a fresh world, releasing the previous one, and enters the game.
  void playGame();
  // Stops the game's sounds, records the final score, shows the menu again with that score
  // and leaves the world as it is.
  void gameover();
  // Writes the scores and the settings into the menu's labels.
  void showMenuTexts();

  bool playing = false;
  t_bunny_window *window;
  ButonManager buttons;
  std::shared_ptr<InGame> world;
  std::shared_ptr<OutGame> menus;
  std::shared_ptr<Bpixelarray> canvas;
  std::shared_ptr<Bpixelarray> font;
  std::shared_ptr<Audio> audio;
  // What the player keeps between runs, and where; an empty path keeps nothing.
  std::filesystem::path settingsPath = settingsFile();
  std::filesystem::path scoresPath = scoresFile();
  Settings settings;
  Scores scores;
  // Set by gameover: the menu then tells the final score of the game just ended.
  bool justEnded = false;
  bool newBest = false;

 private:
  // Seconds of curtain before a requested view or weapon takes effect.
  static constexpr double viewChange = 1.0;

  // The actions on the command word of a press, in a game or on the menu.
  void command(const std::string &word);
  // The game's actions on the command word of a press.
  void playInGame(const std::string &word);
  // The option screen's actions on the settings, saved and applied at once; other words do
  // nothing.
  void changeSettings(const std::string &word);
  // The settings' volumes on the sound library, silence when the sound is off.
  void applySettings();

  std::optional<Autopilot::Plan> autopilotPlan;
  Autopilot pilot;
  int menuTicks = 0;
};

} // namespace orb
