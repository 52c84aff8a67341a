/*
 * Drives the menu screen of a Game set up as main sets it up, sending presses and releases through
 * kit::dispatch and reading drawn frames back from the canvas. The fixture registers the layout
 * buttons, shows the menu texts and installs mouusse as the click response; TearDown undoes this,
 * dropping the pictures and the game before it stops the window. The tests check which screens a
 * sequence of presses opens, which pixels a frame paints, how hovering changes a button, and that
 * option changes are saved to the settings file and read again after a restart.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Environment.hpp"
#include "kit/events.h"
#include "kit/sound.h"
#include "shell/Game.hpp"
#include "shell/Layout.hpp"
#include "shell/callbacks.hpp"

namespace orb
{
namespace
{

// The game as main sets it up, on the menu screen, with presses sent through the kit.
class LayoutMenus : public ::testing::Test
{
 protected:
  // Constructor output is captured and discarded. A failed ASSERT here skips the test body, but
  // game is already set, so TearDown can still reach it.
  void SetUp() override
  {
    ::testing::internal::CaptureStdout();
    game = std::make_unique<Game>(1280, 720);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(game->window, nullptr) << "these tests need the virtual display";
    pictures = loadLayoutPictures();
    registerLayout(game->buttons, pictures, game->font);
    game->showMenuTexts();
    bunny_set_click_response(mouusse);
  }

  void TearDown() override
  {
    // The window pointer is read before game.reset(), which makes it unreachable, and bunny_stop
    // runs last, after the pictures and the game that drew into the window are gone.
    t_bunny_window *window = game ? game->window : nullptr;
    bunny_set_click_response(nullptr);
    pictures = LayoutPictures{};
    game.reset();
    bunny_stop(window);
  }

  // The program quit and started again, as main sets it up.
  void restart()
  {
    // Only the game and its pictures are rebuilt: player is not touched, so the files written
    // during the first run are still there when the new game reads them.
    TearDown();
    SetUp();
  }

  void press(Pos p)
  {
    mouse(GO_DOWN, p.x, p.y);
    mouse(GO_UP, p.x, p.y);
  }

  std::string label(const char *groupe, const char *id) const
  {
    return game->buttons.groupes.at(groupe).labbels.at(id).text;
  }

  // Sends a Button event with button 0 at (x, y), with the game as data, and expects each event to
  // let the loop go on.
  void mouse(e_bunny_event_state state, int x, int y)
  {
    EXPECT_EQ(::kit::dispatch({::kit::EventType::Button, state, 0, x, y}, game.get()), BUNNY_GO_ON);
  }

  // Runs one display pass, then copies the canvas clip into a row-major vector of size.x * size.y
  // colours.
  std::vector<t_bunny_color> frame()
  {
    game->display();
    Pos size = game->canvas->GetSize();
    std::vector<t_bunny_color> pixels(std::size_t(size.x) * std::size_t(size.y));
    EXPECT_TRUE(bunny_read_pixels(game->canvas->GetClip(), pixels.data(), pixels.size()));
    return pixels;
  }

  // The row width is fixed at 1280, so this fits only the 1280 by 720 game from SetUp. For
  // example, (0, 720) gives index 921600, one past the 921600 pixels, and at() throws.
  static t_bunny_color at(const std::vector<t_bunny_color> &pixels, int x, int y)
  {
    return pixels.at(std::size_t(y) * 1280 + std::size_t(x));
  }

  // Declared first: the player's files are in the scratch directory before the game reads them.
  test::ScratchPlayer player;
  std::unique_ptr<Game> game;
  LayoutPictures pictures;
};

// Each point in presses is sent as a press and then a release at the same place. shopOpen and
// optionOpen are the menu flags expected after the last one.
struct ClickCase
{
  const char *what;
  std::vector<Pos> presses;
  bool shopOpen;
  bool optionOpen;
};

class LayoutMenuClicks : public LayoutMenus, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(LayoutMenuClicks, OpenTheScreens)
{
  const ClickCase &c = GetParam();
  for (Pos p : c.presses)
  {
    mouse(GO_DOWN, p.x, p.y);
    mouse(GO_UP, p.x, p.y);
  }
  // Opening one screen closes the other: shop then option leaves only option open, and option then
  // shop leaves only shop.
  EXPECT_EQ(game->menus->shopOpen, c.shopOpen) << c.what;
  EXPECT_EQ(game->menus->optionOpen, c.optionOpen) << c.what;
  EXPECT_FALSE(game->playing) << c.what;
}

// shop lies in the right third of the 1280-wide screen, option near the bottom left, and empty has
// no button under it.
const Pos shop(1000, 300);
const Pos option(50, 680);
const Pos empty(500, 300);

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutMenuClicks,
    ::testing::Values(ClickCase{"shop", {shop}, true, false},
                      ClickCase{"option", {option}, false, true},
                      ClickCase{"shop then option", {shop, option}, false, true},
                      ClickCase{"option then shop", {option, shop}, true, false},
                      ClickCase{"empty space", {empty}, false, false},
                      ClickCase{"empty space keeps the shop open", {shop, empty}, true, false},
                      ClickCase{"hidden navigation bar", {Pos(400, 690)}, false, false}));

TEST_F(LayoutMenus, ReleaseForgetsThePressedButton)
{
  // The press alone records the shop button. A release away from it then clears both the button
  // and its group.
  mouse(GO_DOWN, shop.x, shop.y);
  EXPECT_EQ(game->buttons.clickedButon, "shop");
  mouse(GO_UP, empty.x, empty.y);
  EXPECT_EQ(game->buttons.clickedButon, "");
  EXPECT_EQ(game->buttons.clickedGroupe, "");
}

TEST_F(LayoutMenus, MenuFrameShowsTheLayoutAndTheShopKeepsIt)
{
  // The release over empty space means no button is held when the frame is drawn.
  mouse(GO_UP, empty.x, empty.y);
  std::vector<t_bunny_color> before = frame();
  EXPECT_EQ(at(before, 12, 582), 0xFFFFFFFFu) << "play button";
  EXPECT_EQ(at(before, 12, 657), 0xFFFFFFFFu) << "option button";
  EXPECT_EQ(at(before, 856, 300), 0xFF1FD2FFu) << "the yellow frame of the right third";
  EXPECT_EQ(at(before, 500, 450), 0xFF000000u) << "empty space";
  EXPECT_EQ(at(before, 400, 690), 0xFF000000u) << "hidden navigation bar";
  mouse(GO_DOWN, shop.x, shop.y);
  // Holding the shop press must not change a single pixel of the frame.
  EXPECT_EQ(frame(), before) << "pressing the shop";
  mouse(GO_UP, shop.x, shop.y);
}

// White glyph pixels in the columns x0..x1 and rows y0..y1 (excluded).
int inked(const std::vector<t_bunny_color> &pixels, int x0, int x1, int y0, int y1)
{
  // Counts exact 0xFFFFFFFF pixels in the half-open box, with the same 1280 row width as at(). For
  // the title box, x 160..400 and y 50..162 scan 240 * 112 = 26880 pixels, and more than 2000 must
  // be white.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      n += pixels.at(std::size_t(y) * 1280 + std::size_t(x)) == 0xFFFFFFFFu;
  return n;
}

TEST_F(LayoutMenus, TheMenuTellsWhatTheGameIsTheScoresAndTheKeys)
{
  mouse(GO_UP, empty.x, empty.y);
  std::vector<t_bunny_color> pixels = frame();
  EXPECT_GT(inked(pixels, 160, 400, 50, 162), 2000) << "the title, eight times the font";
  EXPECT_GT(inked(pixels, 160, 700, 270, 330), 200) << "the score lines";
  EXPECT_GT(inked(pixels, 872, 1260, 90, 440), 1000) << "the key reference";
  EXPECT_GT(inked(pixels, 124, 300, 598, 612), 50) << "what Play does";
  EXPECT_EQ(label("outGame", lastScoreLabel), "No game played yet");
  EXPECT_EQ(label("outGame", bestScoreLabel), "No best score yet");
}

TEST_F(LayoutMenus, ButtonsShowWhereThePointerIsAndKeepTheirCaptions)
{
  ::kit::setMousePosition(empty.x, empty.y);
  std::vector<t_bunny_color> idle = frame();
  ::kit::setMousePosition(60, 620);
  std::vector<t_bunny_color> hovered = frame();
  EXPECT_NE(at(hovered, 14, 584), at(idle, 14, 584)) << "the play button lights up";
  EXPECT_GT(inked(hovered, 10, 110, 590, 620), 200) << "its caption is still written on it";
  EXPECT_EQ(at(hovered, 14, 659), at(idle, 14, 659)) << "the option button does not";
}

TEST_F(LayoutMenus, OptionScreenChangesSavesAndAppliesTheSettings)
{
  press(option);
  ASSERT_TRUE(game->menus->optionOpen);
  EXPECT_EQ(label("option", soundLabel), "ON");
  EXPECT_EQ(label("option", musicLabel), "80 %");
  ::kit::setMousePosition(empty.x, empty.y);
  std::vector<t_bunny_color> open = frame();
  EXPECT_NE(at(open, 500, 450), 0xFF000000u) << "the option screen is drawn";

  // Music starts at 80 %, and three presses up still read 100 %, the ceiling. One press down on
  // effects gives 70 %.
  const Pos musicUp(610, 450), effectsDown(450, 498), sound(600, 400);
  for (int i = 0; i < 3; ++i)
    press(musicUp);
  press(effectsDown);
  EXPECT_EQ(label("option", musicLabel), "100 %") << "no louder than full";
  EXPECT_EQ(label("option", effectsLabel), "70 %");
  // The "button" effect's volume follows the effects setting: 70 here, and 0 once sound is OFF,
  // although effectsVolume itself stays 70.
  const t_bunny_sound *effect = game->audio->effectSounds().at("button");
  EXPECT_NEAR(bunny_sound_get_volume(effect), 70, 0.01);
  press(sound);
  EXPECT_EQ(label("option", soundLabel), "OFF");
  EXPECT_NEAR(bunny_sound_get_volume(effect), 0, 0.01) << "sound off silences everything";

  // The file already holds the new values while the option screen is still open.
  const Settings saved = loadSettings(settingsFile());
  EXPECT_FALSE(saved.sound);
  EXPECT_EQ(saved.musicVolume, 100);
  EXPECT_EQ(saved.effectsVolume, 70);

  press(Pos(740, 350));
  EXPECT_FALSE(game->menus->optionOpen) << "Close";
  // checkClick on the former sound button now returns an empty word, and unClick clears any
  // pressed state before the restart.
  EXPECT_EQ(game->buttons.checkClick(sound), "") << "its buttons are gone with it";
  game->buttons.unClick();

  // The new game must start from the saved file, not from defaults: sound off, effects 70, music
  // 100 %.
  restart();
  EXPECT_FALSE(game->settings.sound) << "the next run starts with the saved settings";
  EXPECT_EQ(game->settings.effectsVolume, 70);
  EXPECT_NEAR(bunny_sound_get_volume(game->audio->effectSounds().at("button")), 0, 0.01);
  EXPECT_EQ(label("option", musicLabel), "100 %");
}

TEST_F(LayoutMenus, TicksLeaveTheMenusAsTheyAre)
{
  // Three loop ticks with the shop press still held must neither close the shop nor forget the
  // pressed button.
  mouse(GO_DOWN, shop.x, shop.y);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loop(game.get()), BUNNY_GO_ON);
  EXPECT_TRUE(game->menus->shopOpen);
  EXPECT_EQ(game->buttons.clickedButon, "shop");
}

} // namespace
} // namespace orb
