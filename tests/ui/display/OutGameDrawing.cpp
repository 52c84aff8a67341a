/*
 * Draws OutGame onto a 1280 by 720 black screen and reads it back to find where each panel lands.
 * Three panels are drawn at x 640 in every case. The shop panel appears only after openShop,
 * centred on 320, 360 by half its size. The option plate shows only while the option screen is
 * open, and the spare panel never appears.
 */
#include <gtest/gtest.h>

#include "Pixels.hpp"
#include "ui/OutGame.hpp"

namespace orb
{
namespace
{

using test::black;

TEST(OutGameDrawing, BlankPanelsLeaveTheScreenAsItWas)
{
  // The panels as constructed draw nothing visible, even with the shop open.
  OutGame menus(nullptr);
  auto screen = test::blackTarget(64, 64);
  menus.openShop();
  menus.display(screen);
  for (std::uint32_t pixel : test::pixelsOf(*screen))
    ASSERT_EQ(pixel, black) << "blank panels leave the screen as it was";
}

struct PanelCase
{
  const char *what;
  unsigned shopSize;
  bool shopOpen;
  bool optionOpen;
  Pos shopAt;
};

class OutGamePanels : public ::testing::TestWithParam<PanelCase>
{
};

// Paints each panel in its own colour and looks for its top-left and bottom-right pixels.
TEST_P(OutGamePanels, AreDrawnWhereTheScreenSizeSays)
{
  const PanelCase &c = GetParam();
  OutGame menus(nullptr);
  menus.panelA->Clear(0xFF0000FF);
  menus.panelB->Clear(0xFF00FF00);
  menus.panelC->Clear(0xFFFF0000);
  menus.panelSpare->Clear(0xFF808080);
  // The shop panel is given a new size before it is painted, so its position can be checked
  // against half that size.
  menus.shopPanel->Init(c.shopSize, c.shopSize);
  menus.shopPanel->Clear(0xFFFFFFFF);
  if (c.shopOpen)
    menus.openShop();
  if (c.optionOpen)
    menus.openOption();
  auto screen = test::blackTarget(1280, 720);
  menus.display(screen);

  struct Probe
  {
    int x, y;
    std::uint32_t expected;
  };
  // The shop corners at shopAt and shopAt + size - 1 take the shop colour only when it is open,
  // and the pixels just left and right of them stay black.
  int s = int(c.shopSize);
  std::uint32_t shop = c.shopOpen ? 0xFFFFFFFF : black;
  const Probe probes[] = {
      {640, 0, 0xFF0000FF},
      {649, 9, 0xFF0000FF},
      {639, 0, black},
      {640, 150, 0xFF00FF00},
      {649, 159, 0xFF00FF00},
      {640, 200, 0xFFFF0000},
      {649, 209, 0xFFFF0000},
      {650, 205, black},
      {c.shopAt.x, c.shopAt.y, shop},
      {c.shopAt.x + s - 1, c.shopAt.y + s - 1, shop},
      {c.shopAt.x - 1, c.shopAt.y, black},
      {c.shopAt.x + s, c.shopAt.y + s - 1, black},
  };
  std::vector<std::uint32_t> pixels = test::pixelsOf(*screen);
  // Pixels are indexed as y times 1280 plus x, following pixelsOf's row order.
  ASSERT_EQ(pixels.size(), 1280u * 720u);
  for (const Probe &p : probes)
    EXPECT_EQ(pixels[std::size_t(p.y) * 1280 + std::size_t(p.x)], p.expected)
        << c.what << " at " << p.x << ", " << p.y;
  std::size_t grey = 0;
  for (std::uint32_t pixel : pixels)
    grey += pixel == 0xFF808080;
  EXPECT_EQ(grey, 0u) << "the spare panel is never drawn";
}

// An 11 pixel panel still lands at 315, 355 because 11 / 2 gives 5, the same as 10 / 2; a 40 pixel
// panel moves to 320 - 20, 360 - 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutGamePanels,
    ::testing::Values(PanelCase{"shop closed", 10, false, false, Pos(315, 355)},
                      PanelCase{"shop open", 10, true, false, Pos(315, 355)},
                      PanelCase{"odd shop panel halves round toward zero", 11, true, false,
                                Pos(315, 355)},
                      PanelCase{"larger shop panel", 40, true, false, Pos(300, 340)}));

// The option screen's plate lies over the middle of the menu while the screen is open, at its
// own size, and nowhere once it is closed.
TEST(OutGameDrawing, OptionPlateShowsWhileTheOptionScreenIsOpen)
{
  OutGame menus(nullptr);
  // The plate is loaded from optionPanelPath; without a picture the counts below would prove
  // nothing.
  ASSERT_NE(menus.optionPanel->GetClip(), nullptr) << OutGame::optionPanelPath;
  const Pos size = menus.optionPanel->GetSize();
  // Opens or closes the option screen, draws onto a fresh screen, and counts lit pixels inside and
  // outside the plate's rectangle at optionPanelX, optionPanelY.
  auto covered = [&](bool open)
  {
    open ? menus.openOption() : menus.closeOption();
    auto screen = test::blackTarget(1280, 720);
    menus.display(screen);
    std::vector<std::uint32_t> pixels = test::pixelsOf(*screen);
    int inside = 0, outside = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
      {
        const bool lit = pixels[std::size_t(y) * 1280 + std::size_t(x)] != black;
        const bool plate = x >= OutGame::optionPanelX && x < OutGame::optionPanelX + size.x &&
                           y >= OutGame::optionPanelY && y < OutGame::optionPanelY + size.y;
        (plate ? inside : outside) += lit;
      }
    return std::pair{inside, outside};
  };
  const auto [openInside, openOutside] = covered(true);
  // Over half the plate must be lit, which allows for dark pixels in the picture itself, and
  // nothing outside it may be.
  EXPECT_GT(openInside, size.x * size.y / 2);
  EXPECT_EQ(openOutside, 0);
  // Once closed, no pixel is lit anywhere.
  EXPECT_EQ(covered(false), std::pair(0, 0));
}

} // namespace
} // namespace orb
