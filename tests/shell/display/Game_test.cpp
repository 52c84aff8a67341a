/*
 * Checks that constructing orb::Game opens a window of the asked size with a matching canvas and
 * font, and that display() leaves every canvas pixel opaque black. Each test drops the
 * constructor's stdout and keeps the window pointer outside the game's scope, so bunny_stop runs
 * only after the game is destroyed.
 */
#include <vector>

#include <gtest/gtest.h>

#include "../../kit/display/require_display.hpp"
#include "shell/Game.hpp"

namespace
{

TEST(Game, OpensTheWindowAndItsCanvases)
{
  t_bunny_window *window = nullptr;
  {
    testing::internal::CaptureStdout();
    orb::Game game(1280, 720);
    testing::internal::GetCapturedStdout();
    window = game.window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 1280u);
    EXPECT_EQ(window->height, 720u);
    EXPECT_STREQ(window->name, "test");
    EXPECT_EQ(game.canvas->GetSize().x, 1280);
    EXPECT_EQ(game.canvas->GetSize().y, 720);
    EXPECT_EQ(game.font->GetSize().x, 1270);
    EXPECT_EQ(game.font->GetSize().y, 14);
  }
  bunny_stop(window);
}

TEST(Game, EveryFrameStartsFromOpaqueBlack)
{
  t_bunny_window *window = nullptr;
  {
    testing::internal::CaptureStdout();
    orb::Game game(64, 32);
    testing::internal::GetCapturedStdout();
    window = game.window;
    ASSERT_NE(window, nullptr);
    // A half-transparent non-black fill goes in first, so every pixel reading 0xFF000000 after
    // display() shows the frame was cleared.
    game.canvas->Clear(0x800000FF);
    game.display();
    std::vector<t_bunny_color> pixels(64 * 32);
    ASSERT_TRUE(bunny_read_pixels(game.canvas->GetClip(), pixels.data(), pixels.size()));
    for (t_bunny_color p : pixels)
      ASSERT_EQ(p, 0xFF000000u);
  }
  bunny_stop(window);
}

} // namespace
