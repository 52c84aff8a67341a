/*
 * Builds the button layout with registerLayout and checks the result. It compares the terminal
 * dump with a golden file, checks which command word a press at each position gives with a chosen
 * group shown, and checks which groups start visible. It also checks that buttons and labels hold
 * the very pictures and font they were given. The fixture registers once per test, so each test
 * starts from the menu-only state. A separate test loads the real pictures from their files.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/Layout.hpp"

namespace orb
{
namespace
{

// A canvas initialised to the given size, unlike the default-constructed Bpixelarray used for the
// blank slot.
std::shared_ptr<Bpixelarray> sized(unsigned width, unsigned height)
{
  auto canvas = std::make_shared<Bpixelarray>();
  canvas->Init(width, height);
  return canvas;
}

// The layout with a font of the game's cell size and pictures of their buttons' sizes, so that
// the registry does not depend on how the pictures are drawn.
class Layout : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    font = sized(1270, 14);
    pictures = LayoutPictures{std::make_shared<Bpixelarray>(),
                              sized(306, 36),
                              sized(306, 36),
                              sized(306, 36),
                              sized(100, 50),
                              sized(100, 50),
                              sized(427, 720)};
    ::testing::internal::CaptureStdout();
    // Output is captured so the expectation below can require that registering prints nothing.
    registerLayout(buttons, pictures, font);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "registering writes nothing";
  }

  std::shared_ptr<Bpixelarray> font;
  LayoutPictures pictures;
  // Filled by SetUp; each test gets a fresh fixture and so a fresh registry.
  ButonManager buttons;
};

TEST_F(Layout, TerminalDumpMatchesTheGoldenFile)
{
  // ORB_SOURCE_DIR locates the golden file whatever the working directory is; binary mode keeps
  // the bytes, line endings included, exactly as stored.
  std::ifstream file(ORB_SOURCE_DIR "/tests/ui/golden/layout_terminal.txt", std::ios::binary);
  ASSERT_TRUE(file) << "golden file missing";
  std::stringstream golden;
  golden << file.rdbuf();
  ::testing::internal::CaptureStdout();
  // The dump goes to standard output and is compared whole, so any change to a button's name,
  // place or size needs the golden file updated too.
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
  // An empty name keeps the start state. Otherwise the menu group is hidden first so its buttons
  // cannot catch the press, and the named group is shown; the test requires show to return 0.
  if (*c.shown)
  {
    buttons.hide("outGame");
    ASSERT_EQ(buttons.show(c.shown), 0);
  }
  EXPECT_EQ(buttons.checkClick(c.mouse), c.word) << c.what;
}

// The positions sit on either side of button edges. Y 600 and 680 hit Play and Option, while 640
// between them hits nothing. X 1000 hits the shop and 852 misses it. At y 690 the navigation bar
// answers at x 400 but not at 700, while the wider weapon bar still answers at 800.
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
                      PressCase{"next weapon", "weapon", Pos(1250, 700), "NextWeapon"},
                      PressCase{"option screen hidden at start", "", Pos(500, 400), ""},
                      PressCase{"close the option screen", "option", Pos(740, 350), "closeOption"},
                      PressCase{"sound on and off", "option", Pos(600, 400), "ToggleSound"},
                      PressCase{"music down", "option", Pos(450, 450), "MusicDown"},
                      PressCase{"music up", "option", Pos(610, 450), "MusicUp"},
                      PressCase{"effects down", "option", Pos(450, 498), "EffectsDown"},
                      PressCase{"effects up", "option", Pos(610, 498), "EffectsUp"},
                      PressCase{"between the volume buttons", "option", Pos(530, 450), ""}));

TEST_F(Layout, OnlyTheMenuIsVisibleAtStart)
{
  // Every button and label of every group is checked, and only those of outGame may be visible.
  for (const std::string &name : buttons.groupeNames)
  {
    const Groupe &g = buttons.groupes.at(name);
    for (const auto &[id, b] : g.butons)
      EXPECT_EQ(b.visible, name == "outGame") << name << " " << id;
    for (const auto &[id, l] : g.labbels)
      EXPECT_EQ(l.visible, name == "outGame") << name << " " << id;
  }
  // The exact order of the group names is part of what is checked.
  EXPECT_EQ(buttons.groupeNames,
            (std::vector<std::string>{"outGame", "inGame", "weapon", "option"}));
}

TEST_F(Layout, SharesItsPicturesAndTheFont)
{
  // Comparing raw pointers proves that the registry keeps the shared pictures it was given, not
  // copies of them.
  const Buton &swap = buttons.groupes.at("inGame").butons.at("navigation");
  EXPECT_EQ(swap.sprit.get(), pictures.swap.get());
  EXPECT_EQ(swap.spritClick.get(), pictures.swapPressed.get());
  EXPECT_EQ(swap.spritHover.get(), pictures.swapHover.get());
  const Buton &play = buttons.groupes.at("outGame").butons.at("play");
  EXPECT_EQ(play.sprit.get(), pictures.blank.get());
  EXPECT_EQ(play.spritHover.get(), pictures.menuHover.get());
  EXPECT_EQ(play.spritClick.get(), pictures.menuPressed.get());
  EXPECT_EQ(buttons.groupes.at("outGame").butons.at("shop").sprit.get(), pictures.keysPanel.get());
  // Every label in every group must hold the font object passed to registerLayout.
  for (const auto &[name, g] : buttons.groupes)
    for (const auto &[id, l] : g.labbels)
      EXPECT_EQ(l.font.get(), font.get()) << name << " " << id;
}

// A button the player sees and points at changes its face under the pointer and when pressed,
// and keeps its caption: either the face is a picture that carries it, or the caption is a
// label, which is drawn over every button. Only the weapon view's buttons, which the turret
// panel paints, and the delivery button, which lies under the navigation panel, keep no face.
TEST_F(Layout, PointedButtonsChangeFaceAndKeepTheirCaption)
{
  for (const auto &[name, g] : buttons.groupes)
    for (const auto &[id, b] : g.butons)
    {
      // Skips the weapon group and send, as the comment above says, and also shop, whose face is
      // the keys panel.
      if (name == "weapon" || id == "send" || id == "shop")
        continue;
      // A null clip would mean a face with nothing to draw; both the pointed and the pressed face
      // must have one.
      EXPECT_NE(b.spritHover->GetClip(), nullptr) << name << " " << id;
      EXPECT_NE(b.spritClick->GetClip(), nullptr) << name << " " << id;
      // The pointed face must be a different picture from the resting one, or pointing would show
      // no change.
      EXPECT_NE(b.spritHover.get(), b.sprit.get()) << name << " " << id;
      // The caption is either in a resting face that has a clip, or it is a label with the
      // button's id in the same group.
      EXPECT_TRUE(b.sprit->GetClip() || g.labbels.count(id)) << name << " " << id << " has no caption";
    }
}

TEST(LayoutPictures, BlankHasNoPictureAndTheOthersComeFromTheirFiles)
{
  // Reads the pictures from the files named by the path constants; the blank slot is the only one
  // left without a clip.
  LayoutPictures pictures = loadLayoutPictures();
  EXPECT_EQ(pictures.blank->GetClip(), nullptr);
  struct Case
  {
    const std::shared_ptr<Bpixelarray> &picture;
    const char *path;
  };
  for (Case c : {Case{pictures.swap, swapPicturePath}, Case{pictures.swapHover, swapHoverPath},
                 Case{pictures.swapPressed, swapPressedPath}, Case{pictures.menuHover, menuHoverPath},
                 Case{pictures.menuPressed, menuPressedPath}, Case{pictures.keysPanel, keysPanelPath}})
  {
    // The fallback picture would stand in for a missing file: make sure the file is there.
    ASSERT_TRUE(std::ifstream(c.path).good()) << c.path;
    ASSERT_NE(c.picture->GetClip(), nullptr) << c.path;
    // Each picture must record the path it was loaded from.
    EXPECT_EQ(c.picture->texPath, c.path);
  }
}

} // namespace
} // namespace orb
