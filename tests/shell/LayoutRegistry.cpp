#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/Layout.hpp"

namespace orb
{
namespace
{

std::shared_ptr<Bpixelarray> sized(unsigned width, unsigned height)
{
  auto canvas = std::make_shared<Bpixelarray>();
  canvas->Init(width, height);
  return canvas;
}

// The layout with a font of the game's cell size and a swap picture of the bar's size, so that
// the registry does not depend on how the pictures are drawn.
class Layout : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    font = sized(1270, 14);
    pictures = LayoutPictures{std::make_shared<Bpixelarray>(), sized(306, 36)};
    ::testing::internal::CaptureStdout();
    registerLayout(buttons, pictures, font);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "registering writes nothing";
  }

  std::shared_ptr<Bpixelarray> font;
  LayoutPictures pictures;
  ButonManager buttons;
};

TEST_F(Layout, TerminalDumpMatchesTheGoldenFile)
{
  std::ifstream file(ORB_SOURCE_DIR "/tests/ui/golden/layout_terminal.txt", std::ios::binary);
  ASSERT_TRUE(file) << "golden file missing";
  std::stringstream golden;
  golden << file.rdbuf();
  ::testing::internal::CaptureStdout();
  buttons.printTerminal();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), golden.str());
}

struct PressCase
{
  const char *what;
  const char *shown;
  Pos mouse;
  std::string word;
};

class LayoutPress : public Layout, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(LayoutPress, HitsTheVisibleButtons)
{
  const PressCase &c = GetParam();
  if (*c.shown)
  {
    buttons.hide("outGame");
    ASSERT_EQ(buttons.show(c.shown), 0);
  }
  EXPECT_EQ(buttons.checkClick(c.mouse), c.word) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPress,
    ::testing::Values(PressCase{"play", "", Pos(50, 600), "GoInGame"},
                      PressCase{"option", "", Pos(50, 680), "OpenOption"},
                      PressCase{"between play and option", "", Pos(50, 640), ""},
                      PressCase{"shop, right third", "", Pos(1000, 300), "OpenShop"},
                      PressCase{"left of the shop", "", Pos(852, 300), ""},
                      PressCase{"navigation bar hidden at start", "", Pos(400, 690), ""},
                      PressCase{"navigation bar", "inGame", Pos(400, 690), "GoWeapon"},
                      PressCase{"send", "inGame", Pos(800, 600), "SendPackage"},
                      PressCase{"past the navigation bar", "inGame", Pos(700, 690), ""},
                      PressCase{"weapon bar is wider", "weapon", Pos(800, 690), "GoNav"},
                      PressCase{"previous weapon", "weapon", Pos(20, 600), "PrevWeapon"},
                      PressCase{"shoot", "weapon", Pos(1100, 650), "tiiiire"},
                      PressCase{"next weapon", "weapon", Pos(1250, 700), "NextWeapon"}));

TEST_F(Layout, OnlyTheMenuIsVisibleAtStart)
{
  for (const std::string &name : buttons.groupeNames)
  {
    const Groupe &g = buttons.groupes.at(name);
    for (const auto &[id, b] : g.butons)
      EXPECT_EQ(b.visible, name == "outGame") << name << " " << id;
    for (const auto &[id, l] : g.labbels)
      EXPECT_EQ(l.visible, name == "outGame") << name << " " << id;
  }
  EXPECT_EQ(buttons.groupeNames, (std::vector<std::string>{"outGame", "inGame", "weapon"}));
}

TEST_F(Layout, SharesTheTwoPicturesAndTheFont)
{
  const Buton &swap = buttons.groupes.at("inGame").butons.at("navigation");
  EXPECT_EQ(swap.sprit.get(), pictures.swap.get());
  EXPECT_EQ(swap.spritClick.get(), pictures.blank.get());
  EXPECT_EQ(swap.spritHover.get(), pictures.blank.get());
  EXPECT_EQ(buttons.groupes.at("outGame").labbels.at("play").font.get(), font.get());
  // Eight buttons use the blank picture three times each, the swap bar twice, and the fixture
  // holds its own share.
  EXPECT_EQ(pictures.blank.use_count(), 8 * 3 + 2 + 1);
}

TEST(LayoutPictures, BlankHasNoPictureAndSwapComesFromItsFile)
{
  // The fallback picture would stand in for a missing file: make sure the file is there.
  ASSERT_TRUE(std::ifstream(swapPicturePath).good());
  LayoutPictures pictures = loadLayoutPictures();
  EXPECT_EQ(pictures.blank->GetClip(), nullptr);
  ASSERT_NE(pictures.swap->GetClip(), nullptr);
  EXPECT_EQ(pictures.swap->texPath, "res/sprit/btnSwapToWeap.png");
}

} // namespace
} // namespace orb
