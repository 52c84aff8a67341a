// The state of the screens shown while no game runs: which secondary screen (shop, option) is
// open, and the panels drawn behind the menu buttons.
#pragma once

#include <memory>

#include "canvas/Bpixelarray.hpp"

namespace orb
{

class Audio;

class OutGame
{
 public:
  // Keeps the sound handle (which may be empty) and creates the five blank 10 by 10 panels.
  explicit OutGame(std::shared_ptr<Audio> audio);

  // Draws the panels into screen, under whatever the frame draws next; the option screen's
  // plate while it is open.
  void display(std::shared_ptr<Bpixelarray> &screen);
  void openShop();
  void closeShop();
  void openOption();
  void closeOption();
  // The menus have nothing to advance per tick.
  void loop();

  bool shopOpen = false;
  bool optionOpen = false;
  std::shared_ptr<Bpixelarray> panelA;
  // Created like the others; no screen draws it.
  std::shared_ptr<Bpixelarray> panelSpare;
  std::shared_ptr<Bpixelarray> panelC;
  std::shared_ptr<Bpixelarray> shopPanel;
  std::shared_ptr<Bpixelarray> panelB;
  std::shared_ptr<Audio> audio;
  // The plate behind the option screen's settings, drawn while it is open.
  std::shared_ptr<Bpixelarray> optionPanel;
  static constexpr const char *optionPanelPath = "res/sprit/optionPanel.png";
  static constexpr double optionPanelX = 140;
  static constexpr double optionPanelY = 330;
};

} // namespace orb
