// The two screens of the game and the switches between them, with presses sent through the
// kit as the window would send them.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ingame/Fixtures.hpp"
#include "../Environment.hpp"
#include "kit/events.h"
#include "shell/Game.hpp"
#include "shell/Layout.hpp"
#include "shell/callbacks.hpp"

namespace orb
{
namespace
{

// Window positions used throughout: the menu's Play button, a spot with no button, the delivery
// button, the bar that switches to the weapon view, and the shoot button of the weapon view.
const Pos play(50, 600);
const Pos empty(640, 300);
const Pos send(800, 600);
const Pos weaponBar(500, 690);
const Pos fire(1080, 650);

class GameScreens : public ::testing::Test
{
 protected:
  // The whole suite shares one game and one window. The scratch player is made first, so settings
  // and scores land in its directory. Output printed while the game is built is captured and
  // thrown away.
  static void SetUpTestSuite()
  {
    player = new test::ScratchPlayer;
    ::testing::internal::CaptureStdout();
    game = new Game(1280, 720);
    ::testing::internal::GetCapturedStdout();
  }
  // The window pointer is read before the Game is deleted, because the Game cannot be read
  // afterwards. The window is stopped only once the Game is gone, and removing the player then
  // restores the environment.
  static void TearDownTestSuite()
  {
    t_bunny_window *window = game->window;
    delete game;
    game = nullptr;
    bunny_stop(window);
    delete player;
    player = nullptr;
  }

  // A fresh menu screen for each test; the window and the sounds are the suite's.
  void SetUp() override
  {
    // Without a display the window is null, and every test stops here.
    ASSERT_NE(game->window, nullptr) << "these tests need the virtual display";
    // A new registry with the layout registered again puts each test on the menu screen; the
    // reloaded pictures are also kept in the fixture.
    game->buttons = ButonManager();
    pictures = loadLayoutPictures();
    registerLayout(game->buttons, pictures, game->font);
    game->playing = false;
    game->world.reset();
    game->scores = Scores{};
    game->justEnded = false;
    // mouusse receives the dispatched button events, so presses reach the game; TearDown removes
    // it.
    bunny_set_click_response(mouusse);
    silence();
  }
  void TearDown() override
  {
    // Passing no plan turns off any scripted player a test started, so it cannot act in the next
    // test.
    game->autoplay(std::nullopt);
    bunny_set_click_response(nullptr);
    silence();
  }

  void silence() { test::silence(*game->audio); }
  std::set<std::string> playing() const { return test::playing(*game->audio); }

  // A press and a release at p; returns what the press printed.
  std::string click(Pos p)
  {
    ::testing::internal::CaptureStdout();
    // Both the press and the release must answer BUNNY_GO_ON, and the output of both is captured
    // together.
    EXPECT_EQ(::kit::dispatch({::kit::EventType::Button, GO_DOWN, 0, p.x, p.y}, game), BUNNY_GO_ON);
    EXPECT_EQ(::kit::dispatch({::kit::EventType::Button, GO_UP, 0, p.x, p.y}, game), BUNNY_GO_ON);
    return ::testing::internal::GetCapturedStdout();
  }

  void startGame()
  {
    // Seeded so that the world built by Play is the same in every run.
    std::srand(1);
    click(play);
    ASSERT_TRUE(game->playing);
    // Play's own sounds are cleared, so later checks see only the sounds of what follows.
    silence();
  }

  std::string tick()
  {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loop(game), BUNNY_GO_ON);
    return ::testing::internal::GetCapturedStdout();
  }

  std::vector<t_bunny_color> frame()
  {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(display(game), BUNNY_GO_ON);
    ::testing::internal::GetCapturedStdout();
    // The canvas is read back at the window's 1280 by 720 size, one color per pixel, row by row,
    // which is why at() indexes with y times 1280 plus x.
    std::vector<t_bunny_color> pixels(1280 * 720);
    EXPECT_TRUE(bunny_read_pixels(game->canvas->GetClip(), pixels.data(), pixels.size()));
    return pixels;
  }

  static t_bunny_color at(const std::vector<t_bunny_color> &pixels, Pos p)
  {
    return pixels.at(std::size_t(p.y) * 1280 + std::size_t(p.x));
  }

  // The command word a press at p would give now, without leaving the button pressed.
  std::string wordAt(Pos p)
  {
    std::string word = game->buttons.checkClick(p);
    // checkClick leaves the button pressed; unClick releases it, so later presses and frames are
    // not affected.
    game->buttons.unClick();
    return word;
  }

  std::string label(const char *id) const
  {
    // The menu group holds the score labels read by the game-over test.
    return game->buttons.groupes.at("outGame").labbels.at(id).text;
  }

  static test::ScratchPlayer *player;
  static Game *game;
  LayoutPictures pictures;
};

// Set in SetUpTestSuite and cleared in TearDownTestSuite.
test::ScratchPlayer *GameScreens::player = nullptr;
Game *GameScreens::game = nullptr;

TEST_F(GameScreens, PlayShowsTheNavigationViewAndBuildsAWorld)
{
  std::string printed = click(play);
  ASSERT_TRUE(game->playing);
  ASSERT_NE(game->world, nullptr);
  EXPECT_NE(printed.find("ship load \n"), std::string::npos);
  // The world built by Play holds 110 objects.
  EXPECT_EQ(game->world->objects.size(), 110u);
  EXPECT_EQ(wordAt(send), "SendPackage");
  EXPECT_EQ(wordAt(weaponBar), "GoWeapon");
  EXPECT_EQ(wordAt(play), "") << "the menu is hidden";
  EXPECT_EQ(wordAt(fire), "") << "the weapon view is hidden";
  std::set<std::string> sounds = playing();
  EXPECT_TRUE(sounds.count("commandRoom") && sounds.count("tolvane space boss"));

  std::vector<t_bunny_color> pixels = frame();
  // The delivery button must have this exact color. The Play button's spot at (12, 582) must not
  // have the color the menu shows there, which is checked again after death.
  EXPECT_EQ(at(pixels, send), 0xFF0000FFu) << "the delivery button";
  EXPECT_NE(at(pixels, Pos(12, 582)), 0xFFFFFFFFu) << "no Play button";
}

TEST_F(GameScreens, PressOnEmptySpacePlaysButtonOnlyInAGame)
{
  // On the menu, a press that hits no button plays no sound.
  click(empty);
  EXPECT_EQ(playing(), std::set<std::string>{}) << "the menu plays nothing";

  startGame();
  InGame &world = *game->world;
  int points = world.score->points;
  // In a game, the same press plays only the button sound and changes neither the score, nor
  // planTimer, nor playing.
  click(empty);
  EXPECT_EQ(playing(), std::set<std::string>{"button"});
  EXPECT_EQ(world.score->points, points);
  EXPECT_EQ(world.planTimer, 0.0);
  EXPECT_TRUE(game->playing);
}

struct WordCase
{
  const char *name;
  std::vector<Pos> presses;
  std::set<std::string> sounds; // of the last press
  double planTimer;
  bool pendingNav;
  int pendingWeapon;
  // Counted from world.projectiles, leaving out those of kind Ping.
  int shots; // projectiles that are not pings
};

class GameWords : public GameScreens, public ::testing::WithParamInterface<WordCase>
{
};

TEST_P(GameWords, ActOnTheWorld)
{
  const WordCase &c = GetParam();
  startGame();
  InGame &world = *game->world;
  // Every view's buttons at once, so that each word can be reached from the start.
  game->buttons.show("weapon");
  for (Pos p : c.presses)
  {
    // Sounds are cleared before each press, so the expectation sees only those of the last press.
    silence();
    click(p);
  }
  EXPECT_EQ(playing(), c.sounds);
  EXPECT_DOUBLE_EQ(world.planTimer, c.planTimer);
  EXPECT_EQ(world.pendingNav, c.pendingNav);
  EXPECT_EQ(world.pendingWeapon, c.pendingWeapon);
  int shots = 0;
  for (const auto &p : world.projectiles)
    shots += p->projType != ProjKind::Ping;
  EXPECT_EQ(shots, c.shots);
}

// The weapon bar and next weapon set planTimer to 1.0 with the startGame sound, and next weapon
// also sets pendingWeapon to 1. Previous weapon at the first weapon stays at 0 with only the
// button sound. A second fire within the cooldown adds no shot and no tankShot sound.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameWords,
    ::testing::Values(
        WordCase{
            "weapon_bar_switches_view", {weaponBar}, {"button", "startGame"}, 1.0, false, 0, 0},
        WordCase{"next_weapon", {Pos(1250, 650)}, {"button", "startGame"}, 1.0, true, 1, 0},
        WordCase{"previous_at_the_first_weapon", {Pos(30, 650)}, {"button"}, 0.0, true, 0, 0},
        WordCase{"fire", {fire}, {"button", "tankShot"}, 0.0, true, 0, 1},
        WordCase{"fire_twice_within_the_cooldown", {fire, fire}, {"button"}, 0.0, true, 0, 1}),
    [](const ::testing::TestParamInfo<WordCase> &info) { return std::string(info.param.name); });

TEST_F(GameScreens, SendPackageScoresAndMovesTheTarget)
{
  startGame();
  InGame &world = *game->world;
  int points = world.score->points;
  std::shared_ptr<Obj> target = world.target;
  // The ship far from the target: a miss.
  world.ship->position = {target->position.x + target->size + 1000, target->position.y, 0};
  click(send);
  EXPECT_EQ(world.score->points, points - 200);
  EXPECT_NE(world.target, target);
  EXPECT_EQ(playing(), (std::set<std::string>{"button", "deliver"}));
  // In the band: a good delivery.
  target = world.target;
  // 75 beyond the edge falls in the band, which gives 400 points and the deliveryGood sound.
  world.ship->position = {target->position.x + target->size + 75, target->position.y, 0};
  click(send);
  EXPECT_EQ(world.score->points, points - 200 + 400);
  EXPECT_TRUE(playing().count("deliveryGood"));
}

TEST_F(GameScreens, DeathEndsTheGameAfterOneMoreTickOfTheWorld)
{
  startGame();
  InGame &world = *game->world;
  // A health of 0 does not end the game; only a negative health does.
  world.ship->health = 0;
  tick();
  EXPECT_TRUE(game->playing) << "a health of exactly 0 goes on";

  world.ship->health = -1;
  // The cooldown is zeroed so the extra tick after death shows as 0.0167; a later tick leaving it
  // unchanged shows that the world no longer updates.
  world.ship->radarCooldown = 0;
  tick();
  EXPECT_FALSE(game->playing);
  EXPECT_NEAR(world.ship->radarCooldown, 0.0167, 1e-9) << "the finished world ran one more tick";
  std::set<std::string> sounds = playing();
  EXPECT_TRUE(sounds.count("BigKaboom"));
  for (const char *stopped : {"commandRoom", "tolvane space boss", "turretRoom"})
    EXPECT_FALSE(sounds.count(stopped)) << stopped;
  EXPECT_EQ(wordAt(play), "GoInGame") << "the menu is back";
  EXPECT_EQ(wordAt(send), "") << "the game's buttons are hidden";

  tick();
  EXPECT_NEAR(world.ship->radarCooldown, 0.0167, 1e-9) << "then the world stands still";
  ::kit::setMousePosition(empty.x, empty.y);
  std::vector<t_bunny_color> pixels = frame();
  EXPECT_EQ(at(pixels, Pos(12, 582)), 0xFFFFFFFFu) << "the next frame shows the menu";
  ASSERT_EQ(game->world.get(), &world) << "the finished world is kept";
}

TEST_F(GameScreens, GameOverShowsTheFinalScoreAndKeepsTheBest)
{
  struct Game
  {
    int points;
    const char *last;
    const char *best;
  };
  // Three games in a row: 240 sets the best, -200 is recorded as last but keeps the best, and 600
  // beats 240. Each last score is also read back from the scores file.
  for (Game g : {Game{240, "Game over - final score 240", "Best score: 240 - a new best!"},
                 Game{-200, "Game over - final score -200", "Best score: 240"},
                 Game{600, "Game over - final score 600", "Best score: 600 - a new best!"}})
  {
    startGame();
    game->world->score->points = g.points;
    game->world->ship->health = -1;
    tick();
    ASSERT_FALSE(game->playing);
    EXPECT_EQ(label(lastScoreLabel), g.last);
    EXPECT_EQ(label(bestScoreLabel), g.best);
    const Scores kept = loadScores(scoresFile());
    EXPECT_EQ(kept.last, g.points) << "kept for the next run";
  }
  EXPECT_EQ(loadScores(scoresFile()).best, 600);
  game->world->ship->health = 10;
  click(play);
  // Starting a new game clears justEnded.
  EXPECT_FALSE(game->justEnded) << "a new game leaves the last one's result behind";
}

TEST_F(GameScreens, DeathInTheWeaponViewHidesItToo)
{
  startGame();
  // changePlan with a delay of 0.0, then a frame is drawn before the view is checked.
  game->world->changePlan(InGame::switchView, 0.0);
  frame();
  ASSERT_FALSE(game->world->navMode);
  ASSERT_EQ(wordAt(fire), "tiiiire");
  game->world->ship->health = -5;
  tick();
  EXPECT_EQ(wordAt(Pos(30, 650)), "") << "previous weapon";
  // After death the weapon group is hidden, so the fire position falls in the menu's shop area.
  EXPECT_EQ(wordAt(fire), "OpenShop") << "the shop third, no longer under the fire button";
  EXPECT_EQ(wordAt(weaponBar), "");
  EXPECT_EQ(wordAt(play), "GoInGame");
}

TEST_F(GameScreens, PlayAgainStartsAFreshWorld)
{
  startGame();
  // The weak_ptr watches the first world without keeping it alive: the world must outlast the end
  // of the game and be freed only when Play builds the next one.
  std::weak_ptr<InGame> first = game->world;
  game->world->score->scoring(400);
  game->world->ship->health = -1;
  tick();
  ASSERT_FALSE(game->playing);
  ASSERT_FALSE(first.expired()) << "kept until the next game";
  click(play);
  ASSERT_TRUE(game->playing);
  EXPECT_TRUE(first.expired()) << "released by the next game";
  EXPECT_EQ(game->world->score->points, 0);
  EXPECT_GT(game->world->ship->health, 0);
  EXPECT_EQ(game->world->objects.size(), 110u);
  EXPECT_EQ(wordAt(send), "SendPackage");
}

TEST_F(GameScreens, TheKeysHeldOnTheKeyboardFlyTheShip)
{
  startGame();
  const Ship &ship = *game->world->ship;
  const double heading = ship.angle;
  ::kit::dispatch({::kit::EventType::Key, GO_DOWN, BKS_Z, 0, 0}, game);
  tick();
  EXPECT_NEAR(ship.force.x, InGame::thrustForce * std::cos(heading), 1e-9);
  EXPECT_NEAR(ship.force.y, InGame::thrustForce * std::sin(heading), 1e-9);
  ::kit::dispatch({::kit::EventType::Key, GO_UP, BKS_Z, 0, 0}, game);
  tick();
  EXPECT_EQ(ship.force.x, 0);
  EXPECT_EQ(ship.force.y, 0);
}

TEST_F(GameScreens, TheScriptedPlayerPressesPlayFliesAndPlaysAgainAfterDeath)
{
  std::srand(1);
  // A default plan. The scripted player waits menuPause ticks on the menu and presses Play on the
  // last of them. After a death it goes back to the menu and starts again once another menuPause
  // ticks have passed.
  game->autoplay(Autopilot::Plan{});
  // Counting from 1 stops one tick short of the pause, so the game must still be on the menu.
  for (int t = 1; t < Game::menuPause; ++t)
    tick();
  ASSERT_FALSE(game->playing) << "it reads the menu first";
  tick();
  ASSERT_TRUE(game->playing);
  EXPECT_EQ(wordAt(send), "SendPackage") << "through Play, as a click";
  std::weak_ptr<InGame> first = game->world;
  const AcuPos start = game->world->ship->position;
  for (int t = 0; t < 300; ++t)
    tick();
  const AcuPos now = game->world->ship->position;
  // Moving more than 100 units in 300 ticks shows that the scripted keys reached the ship.
  EXPECT_GT(std::hypot(now.x - start.x, now.y - start.y), 100) << "its keys fly the ship";

  game->world->ship->health = -1;
  tick();
  ASSERT_FALSE(game->playing);
  for (int t = 0; t < Game::menuPause; ++t)
    tick();
  ASSERT_TRUE(game->playing) << "the next game";
  EXPECT_TRUE(first.expired()) << "the first world is gone";
  EXPECT_EQ(game->world->score->points, 0);
}

} // namespace
} // namespace orb
