/*
 * Checks an OutGame built with a null argument, without drawing: both menus start closed, its five
 * panels are separate 10 by 10 canvases, and each open or close call changes only its own flag.
 */
#include "ui/OutGame.hpp"

#include <gtest/gtest.h>

namespace orb
{
namespace
{

TEST(OutGame, StartsClosedWithFiveDistinctPanels)
{
  OutGame menus(nullptr);
  EXPECT_FALSE(menus.shopOpen);
  EXPECT_FALSE(menus.optionOpen);
  const std::shared_ptr<Bpixelarray> panels[] = {menus.panelA, menus.panelSpare, menus.panelC,
                                                 menus.shopPanel, menus.panelB};
  for (std::size_t i = 0; i < 5; ++i)
  {
    EXPECT_EQ(panels[i]->GetSize().x, 10) << i;
    EXPECT_EQ(panels[i]->GetSize().y, 10) << i;
    for (std::size_t j = i + 1; j < 5; ++j)
      EXPECT_NE(panels[i].get(), panels[j].get()) << i << " " << j;
  }
}

TEST(OutGame, OpenAndCloseSetTheirOwnFlag)
{
  OutGame menus(nullptr);
  menus.openOption();
  menus.openShop();
  menus.closeOption();
  EXPECT_TRUE(menus.shopOpen);
  EXPECT_FALSE(menus.optionOpen);
  menus.openOption();
  menus.closeShop();
  // loop must leave both flags as they were.
  menus.loop();
  EXPECT_FALSE(menus.shopOpen);
  EXPECT_TRUE(menus.optionOpen);
}

} // namespace
} // namespace orb
