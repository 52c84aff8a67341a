/*
 * Holds the menu panels and the open or closed flags of the shop and option screens. display reads
 * those flags each time it runs, so the open and close calls take effect on the next draw. Panels
 * are placed relative to the screen's size, and the option plate sits at fixed coordinates.
 */
#include "ui/OutGame.hpp"

namespace orb
{

namespace
{

std::shared_ptr<Bpixelarray> blankPanel()
{
  auto panel = std::make_shared<Bpixelarray>();
  panel->Init(10u, 10u);
  return panel;
}

void blitAt(Bpixelarray &screen, Bpixelarray &panel, double x, double y)
{
  Pos size = panel.GetSize();
  screen.Blit(panel, AcuPos{x, y, 0},
              AcuPos{static_cast<double>(size.x), static_cast<double>(size.y), 0});
}

} // namespace

OutGame::OutGame(std::shared_ptr<Audio> audio_) : audio(std::move(audio_))
{
  panelA = blankPanel();
  panelSpare = blankPanel();
  panelC = blankPanel();
  shopPanel = blankPanel();
  panelB = blankPanel();
  optionPanel = std::make_shared<Bpixelarray>();
  optionPanel->Init(optionPanelPath);
}

void OutGame::display(std::shared_ptr<Bpixelarray> &screen)
{
  Pos size = screen->GetSize();
  // panelA, panelB and panelC all start at the screen's horizontal middle.
  double half = size.x * 0.5;
  blitAt(*screen, *panelA, half, 0);
  blitAt(*screen, *panelB, half, 150);
  blitAt(*screen, *panelC, half, 200);
  if (shopOpen)
  {
    Pos panel = shopPanel->GetSize();
    // Centres the shop panel on a point a quarter across and half down; with an 800 by 600 screen
    // and a 10 by 10 panel it lands at (195, 295).
    blitAt(*screen, *shopPanel, size.x * 0.25 - panel.x / 2, size.y * 0.5 - panel.y / 2);
  }
  if (optionOpen)
    blitAt(*screen, *optionPanel, optionPanelX, optionPanelY);
}

void OutGame::openShop()
{
  shopOpen = true;
}

void OutGame::closeShop()
{
  shopOpen = false;
}

void OutGame::openOption()
{
  optionOpen = true;
}

void OutGame::closeOption()
{
  optionOpen = false;
}

void OutGame::loop() {}

} // namespace orb
