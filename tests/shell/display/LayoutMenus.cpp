#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kit/events.h"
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
  void SetUp() override
  {
    ::testing::internal::CaptureStdout();
    game = std::make_unique<Game>(1280, 720);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(game->window, nullptr) << "these tests need the virtual display";
    pictures = loadLayoutPictures();
    registerLayout(game->buttons, pictures, game->font);
    bunny_set_click_response(mouusse);
  }

  void TearDown() override
  {
    t_bunny_window *window = game ? game->window : nullptr;
    bunny_set_click_response(nullptr);
    pictures = LayoutPictures{};
    game.reset();
    bunny_stop(window);
  }

  void mouse(e_bunny_event_state state, int x, int y)
  {
    EXPECT_EQ(::kit::dispatch({::kit::EventType::Button, state, 0, x, y}, game.get()), BUNNY_GO_ON);
  }

  std::vector<t_bunny_color> frame()
  {
    game->display();
    Pos size = game->canvas->GetSize();
    std::vector<t_bunny_color> pixels(std::size_t(size.x) * std::size_t(size.y));
    EXPECT_TRUE(bunny_read_pixels(game->canvas->GetClip(), pixels.data(), pixels.size()));
    return pixels;
  }

  static t_bunny_color at(const std::vector<t_bunny_color> &pixels, int x, int y)
  {
    return pixels.at(std::size_t(y) * 1280 + std::size_t(x));
  }

  std::unique_ptr<Game> game;
  LayoutPictures pictures;
};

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
  EXPECT_EQ(game->menus->shopOpen, c.shopOpen) << c.what;
  EXPECT_EQ(game->menus->optionOpen, c.optionOpen) << c.what;
  EXPECT_FALSE(game->playing) << c.what;
}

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
  mouse(GO_DOWN, shop.x, shop.y);
  EXPECT_EQ(game->buttons.clickedButon, "shop");
  mouse(GO_UP, empty.x, empty.y);
  EXPECT_EQ(game->buttons.clickedButon, "");
  EXPECT_EQ(game->buttons.clickedGroupe, "");
}

TEST_F(LayoutMenus, MenuFrameShowsTheLayoutAndClicksKeepIt)
{
  mouse(GO_UP, empty.x, empty.y);
  std::vector<t_bunny_color> before = frame();
  EXPECT_EQ(at(before, 12, 582), 0xFFFFFFFFu) << "play button";
  EXPECT_EQ(at(before, 12, 657), 0xFFFFFFFFu) << "option button";
  EXPECT_EQ(at(before, 1000, 300), 0xFF00FFFFu) << "shop third";
  EXPECT_EQ(at(before, 500, 300), 0xFF000000u) << "empty space";
  EXPECT_EQ(at(before, 400, 690), 0xFF000000u) << "hidden navigation bar";
  for (Pos p : {shop, option})
  {
    mouse(GO_DOWN, p.x, p.y);
    EXPECT_EQ(frame(), before) << "pressed at " << p.x << ", " << p.y;
    mouse(GO_UP, p.x, p.y);
  }
}

TEST_F(LayoutMenus, TicksLeaveTheMenusAsTheyAre)
{
  mouse(GO_DOWN, shop.x, shop.y);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loop(game.get()), BUNNY_GO_ON);
  EXPECT_TRUE(game->menus->shopOpen);
  EXPECT_EQ(game->buttons.clickedButon, "shop");
}

} // namespace
} // namespace orb
