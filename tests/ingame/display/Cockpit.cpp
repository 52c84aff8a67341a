// The cockpit drawn into a 1280x720 canvas and read back: the heading tape, the radar, the
// panorama, the panels and the curtain.
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "../../kit/display/require_display.hpp"
#include "../Fixtures.hpp"
#include "ingame/Instruments.hpp"
#include "kit/events.h"

namespace orb::test
{
namespace
{

constexpr t_bunny_color black = 0xFF000000;
constexpr t_bunny_color white = 0xFFFFFFFF;
constexpr t_bunny_color green = 0xFF00FF00;
constexpr t_bunny_color yellow = 0xFF00FFFF;
constexpr t_bunny_color blue = 0xFFFF0000;
constexpr double pi = std::numbers::pi;

using Pixels = std::vector<t_bunny_color>;

class Cockpit : public WorldTest
{
 protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    emptyWorld();
    world->balises.clear();
    captureStdout([&] { canvas->Init(1280, 720); });
    auto blank = std::make_shared<Bpixelarray>();
    buttons.add("inGame", "navigation", true, {384, 674, 306, 36}, 0xFFFF00FF, green, blank, blank,
                blank, "GoWeapon");
    buttons.add("inGame", "send", true, {715, 470, 240, 250}, 0xFFFF00FF, 0xFF0000FF, blank, blank,
                blank, "SendPackage");
    buttons.add("weapon", "tire", false, {1024, 590, 120, 120}, 0xFFFF00FF, 0xFF0000FF, blank,
                blank, blank, "tiiiire");
    // The pointer away from every button, so that none shows its hover picture.
    ::kit::setMousePosition(640, 300);
  }

  Pixels read(const std::shared_ptr<Bpixelarray> &c) const
  {
    Pixels pixels(1280 * 720);
    EXPECT_TRUE(bunny_read_pixels(c->GetClip(), pixels.data(), pixels.size()));
    return pixels;
  }

  Pixels frame()
  {
    canvas->Clear(black);
    world->display(*canvas, buttons);
    return read(canvas);
  }

  static t_bunny_color at(const Pixels &pixels, int x, int y)
  {
    return pixels.at(static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x));
  }

  // White pixels in the columns from x0 and the rows from y0, up to x1 and y1 excluded.
  static int whiteIn(const Pixels &pixels, int x0, int x1, int y0, int y1)
  {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        count += at(pixels, x, y) == white;
    return count;
  }

  // Middles of the runs of green pixels along one row.
  static std::vector<int> greenRuns(const Pixels &pixels, int y)
  {
    std::vector<int> middles;
    for (int x = 0; x < 1280;)
    {
      if (at(pixels, x, y) != green)
      {
        ++x;
        continue;
      }
      int start = x;
      while (x < 1280 && at(pixels, x, y) == green)
        ++x;
      middles.push_back((start + x - 1) / 2);
    }
    return middles;
  }

  std::shared_ptr<Bpixelarray> canvas = std::make_shared<Bpixelarray>();
  ButonManager buttons;
};

struct TapeCase
{
  const char *name;
  bool navigation;
  double shipDegrees;
  double turretDegrees;
  // Where the 30-pixel ticks (every 20 degrees) stand: the heading is at 640, and 45 degrees
  // either side reach the edges.
  std::vector<int> longTicks;
};

class HeadingTape : public Cockpit, public testing::WithParamInterface<TapeCase>
{
};

TEST_P(HeadingTape, TicksFollowTheViewHeading)
{
  const TapeCase &c = GetParam();
  world->navMode = c.navigation;
  world->pendingNav = c.navigation;
  world->ship->angle = c.shipDegrees * pi / 180;
  world->ship->weapons.at(0)->angle = c.turretDegrees * pi / 180;
  Pixels pixels = frame();
  EXPECT_EQ(greenRuns(pixels, 25), c.longTicks) << "long ticks, row 25";
  // The lubber line: yellow, 35 pixels long, at the middle whatever the heading.
  EXPECT_EQ(at(pixels, 641, 0), yellow);
  EXPECT_EQ(at(pixels, 641, 34), yellow);
  EXPECT_NE(at(pixels, 641, 36), yellow);
}

// The left of the two columns each tick covers, at 640 + 640 * degrees / 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingTape,
    testing::Values(TapeCase{"north", true, 0, 0, {71, 356, 924, 1209}},
                    TapeCase{"ship_turned", true, 10, 0, {213, 498, 782, 1067}},
                    TapeCase{"turret_ignored_in_navigation", true, 0, 10, {71, 356, 924, 1209}},
                    TapeCase{"turret_turns_the_weapon_view", false, 0, 10, {213, 498, 782, 1067}},
                    TapeCase{"ship_and_turret_add_up", false, 5, 5, {213, 498, 782, 1067}}),
    [](const testing::TestParamInfo<TapeCase> &info) { return std::string(info.param.name); });

TEST_F(Cockpit, TapeNumbersAreCentredUnderTheirTicks)
{
  Pixels pixels = frame();
  // "0" is one glyph centred on (640, 45): its strokes lie within 635..645, rows 38..52;
  // "20" (924 wide by 20) and "340" (356 wide by 30) likewise.
  auto inked = [&](int x0, int x1) { return whiteIn(pixels, x0, x1, 38, 52); };
  EXPECT_GT(inked(635, 645), 0);
  EXPECT_GT(inked(914, 934), 0);
  EXPECT_GT(inked(341, 371), 0);
  EXPECT_EQ(inked(470, 560), 0) << "nothing between the labels";
}

TEST_F(Cockpit, ScoreAndHealthAreWritten)
{
  auto inked = [&](const Pixels &pixels, int x0, int x1)
  { return whiteIn(pixels, x0, x1, 60, 80); };
  Pixels before = frame();
  EXPECT_GT(inked(before, 40, 160), 0) << "score";
  EXPECT_GT(inked(before, 880, 1120), 0) << "health";
  // The glyphs are where drawText puts them, centred on (100, 70) and (1000, 70).
  auto reference = std::make_shared<Bpixelarray>();
  captureStdout([&] { reference->Init(1280, 720); });
  reference->Clear(black);
  AcuPos scoreAt{100, 70, 0}, healthAt{1000, 70, 0};
  reference->drawText(world->font, "Score = " + std::to_string(world->score->points), scoreAt, 1);
  reference->drawText(world->font,
                      "Health : " + std::to_string(world->ship->health) + "/" +
                          std::to_string(world->ship->maxHealth),
                      healthAt, 1);
  Pixels expected = read(reference);
  for (int y = 60; y < 80; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(at(before, x, y) == white, at(expected, x, y) == white) << x << ", " << y;
  world->score->scoring(400);
  world->ship->health = 12;
  Pixels after = frame();
  EXPECT_NE(Pixels(before.begin() + 60 * 1280, before.begin() + 80 * 1280),
            Pixels(after.begin() + 60 * 1280, after.begin() + 80 * 1280));
}

struct BlipCase
{
  double zoom;
  bool whiteAt10Diagonal; // (190, 550) lies 14 pixels from the radar's centre
};

TEST_F(Cockpit, ShipBlipRadiusIsItsSizeTimesTheZoom)
{
  // The ship is 40 across: a radius of 20 at the closest zoom, 2 at the widest.
  for (BlipCase c : {BlipCase{0.5, true}, BlipCase{0.05, false}})
  {
    world->zoom = c.zoom;
    Pixels pixels = frame();
    EXPECT_EQ(at(pixels, 181, 540), white) << c.zoom;
    EXPECT_EQ(at(pixels, 190, 550) == white, c.whiteAt10Diagonal) << c.zoom;
  }
}

TEST_F(Cockpit, VelocityNeedleTurnsWithTheShip)
{
  world->zoom = 0.05;
  Pixels still = frame();
  // At rest the needle has no length: nothing yellow off the radar's centre pixel.
  int yellowInRadar = 0;
  for (int y = 360; y < 720; ++y)
    for (int x = 0; x < 360; ++x)
      yellowInRadar += at(still, x, y) == yellow && (x != 180 || y != 540);
  EXPECT_EQ(yellowInRadar, 0) << "a ship at rest has no needle";

  // Heading along +x, moving at 45 degrees to its right: the needle points up and right,
  // 200 * zoom * speed long.
  world->ship->velocity = {5, 5, 0};
  Pixels moving = frame();
  EXPECT_EQ(at(moving, 200, 520), yellow);
  EXPECT_EQ(at(moving, 160, 520), at(still, 160, 520)) << "the needle is not mirrored";
  // The radar draws its own dark backing (not the view's black) so that a planet behind it
  // does not show through.
  const t_bunny_color backing = at(still, 160, 520);
  EXPECT_NE(backing, black);
  EXPECT_TRUE((backing & 0xFF) < 0x20 && (backing >> 8 & 0xFF) < 0x20 &&
              (backing >> 16 & 0xFF) < 0x20)
      << std::hex << backing;
  // The same motion with the ship turned to face it points straight up (under the radar's
  // faint cross hair, which tints it).
  world->ship->angle = pi / 4;
  Pixels ahead = frame();
  t_bunny_color up = at(ahead, 180, 520);
  EXPECT_TRUE((up & 0xFF) > 200 && (up >> 8 & 0xFF) > 200 && (up >> 16 & 0xFF) < 60)
      << std::hex << up;
  EXPECT_NE(at(ahead, 200, 520), yellow);
}

TEST_F(Cockpit, ProjectileOfType6ShowsOnTheRadarOnly)
{
  world->zoom = 0.05;
  ProjConf conf;
  captureStdout([&] { conf.LoadConfFile("res/ping.dab"); });
  // 1000 units away, 20 degrees right of the heading: in the panorama at column 924, on the
  // radar at (180 + 17, 540 - 47).
  auto shot = std::make_shared<Proj>(conf, 500, 99);
  shot->size = 100;
  shot->visibility = 1.0;
  shot->position = {1000 * std::cos(pi / 9), 1000 * std::sin(pi / 9), 0};
  world->projectiles.push_back(shot);
  auto panorama = [&](const Pixels &pixels)
  {
    int lit = 0;
    for (int y = 225; y < 275; ++y)
      for (int x = 900; x < 950; ++x)
        lit += at(pixels, x, y) != black;
    return lit;
  };
  for (ObjKind type : {ObjKind::Body, ObjKind::Ghost})
  {
    shot->type = type;
    Pixels pixels = frame();
    const int kind = static_cast<int>(type);
    EXPECT_EQ(panorama(pixels) > 0, type != ObjKind::Ghost) << "type " << kind;
    EXPECT_EQ(at(pixels, 197, 493), blue) << "type " << kind;
  }
}

TEST_F(Cockpit, OverlayIsBlendedExactlyWhereItHasPixels)
{
  // An overlay whose only pixels are an opaque red bar across a cell boundary and a
  // half-transparent square: the frame differs from one without overlay there and only there.
  auto overlay = std::make_shared<Bpixelarray>();
  captureStdout([&] { overlay->Init(1280, 720); });
  overlay->rectangle({10, 100, 0}, {30, 20, 0}, 0xFF0000FF);
  overlay->rectangle({600, 300, 0}, {20, 20, 0}, 0x800000FF);
  overlay->flushShapes();

  world->navTab = nullptr;
  Pixels bare = frame();
  world->navTab = overlay;
  Pixels covered = frame();
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x)
    {
      bool bar = x >= 10 && x < 40 && y >= 100 && y < 120;
      bool square = x >= 600 && x < 620 && y >= 300 && y < 320;
      if (bar)
        ASSERT_EQ(at(covered, x, y), 0xFF0000FFu) << x << ", " << y;
      else if (square)
        ASSERT_NE(at(covered, x, y), at(bare, x, y)) << x << ", " << y;
      else
        ASSERT_EQ(at(covered, x, y), at(bare, x, y)) << x << ", " << y;
    }
}

TEST_F(Cockpit, PanelsLeaveTheInstrumentsVisible)
{
  world->zoom = 0.5;
  Pixels nav = frame();
  EXPECT_EQ(at(nav, 181, 541), white) << "the radar shows through the navigation panel";
  EXPECT_EQ(at(nav, 800, 600), 0xFF0000FFu) << "the delivery button shows through it";
  EXPECT_EQ(at(nav, 400, 690), green) << "the view-switch bar is drawn over it";
  // The panel covers the console beside them.
  EXPECT_NE(at(nav, 1250, 580), black);

  world->navMode = world->pendingNav = false;
  Pixels weapon = frame();
  EXPECT_NE(at(weapon, 800, 600), 0xFF0000FFu) << "no delivery button in the weapon view";
  EXPECT_NE(at(weapon, 181, 541), white) << "no radar in the weapon view";
  // The turret's picture fills the middle of the screen.
  int lit = 0;
  for (int y = 126; y < 594; y += 4)
    for (int x = 320; x < 960; x += 4)
      lit += at(weapon, x, y) != black;
  EXPECT_GT(lit, 100);
}

TEST_F(Cockpit, WeaponViewWithoutWeaponDrawsNoTurret)
{
  world->navMode = world->pendingNav = false;
  world->ship->weapons.clear();
  world->turretTab = nullptr;
  Pixels pixels = frame();
  for (int y = 126; y < 594; y += 2)
    for (int x = 320; x < 960; x += 2)
      ASSERT_EQ(at(pixels, x, y), black) << x << ", " << y;
  EXPECT_EQ(greenRuns(pixels, 25), (std::vector<int>{71, 356, 924, 1209})) << "the ship's heading";
}

struct CurtainCase
{
  double seconds;
  int left;  // first column not covered on the left
  int right; // first column covered on the right
};

TEST_F(Cockpit, CurtainGapNarrowsWithTheTimeLeft)
{
  // A third of the time left out of 3 seconds leaves that share of the width open.
  for (CurtainCase c : {CurtainCase{1.0, 426, 853}, CurtainCase{0.5, 533, 746},
                        CurtainCase{0.0167, 636, 643}, CurtainCase{0.0, 640, 640}})
  {
    canvas->Clear(white);
    world->rideau(*canvas, c.seconds);
    Pixels pixels = read(canvas);
    for (int y : {0, 359, 719})
    {
      EXPECT_EQ(at(pixels, c.left - 1, y), black) << c.seconds << " row " << y;
      EXPECT_EQ(at(pixels, c.right, y), black) << c.seconds << " row " << y;
      EXPECT_EQ(at(pixels, 1279, y), black) << c.seconds << " row " << y;
      if (c.right > c.left)
      {
        EXPECT_EQ(at(pixels, c.left, y), white) << c.seconds << " row " << y;
        EXPECT_EQ(at(pixels, c.right - 1, y), white) << c.seconds << " row " << y;
      }
    }
  }
}

TEST_F(Cockpit, ViewChangesOnTheFrameAfterTheCurtain)
{
  world->changePlan(InGame::switchView, 1.0);
  Pixels closing = frame();
  EXPECT_EQ(at(closing, 1250, 580), black) << "the curtain covers the right panel";
  EXPECT_EQ(at(closing, 641, 10), yellow) << "the lubber line shows in the gap";
  EXPECT_TRUE(world->navMode);
  for (int i = 0; i < 60; ++i)
    world->updateTimer(0.0167);
  ASSERT_EQ(world->planTimer, 0.0);
  // This frame applies the change: it is still drawn as the navigation view, uncovered.
  Pixels applied = frame();
  EXPECT_FALSE(world->navMode);
  EXPECT_EQ(at(applied, 800, 600), 0xFF0000FFu);
  EXPECT_NE(at(applied, 1250, 580), black);
  Pixels weapon = frame();
  EXPECT_NE(at(weapon, 800, 600), 0xFF0000FFu);
  EXPECT_NE(at(weapon, 1250, 580), black);
}

// ---------------------------------------------------------------- what a player reads

// Far first, near last: three things straight ahead, the farthest and the nearest from one
// file and the middle one from another, so that drawing by file would put the middle one over
// the nearest.
TEST_F(Cockpit, NearerThingsCoverFartherOnesWhateverTheirOrderInTheWorld)
{
  ObjConf planet = objConf(ObjKind::Body, 200);
  planet.texPath = "res/sprite/planet.png";
  ObjConf rock = objConf(ObjKind::Body, 200);
  rock.texPath = "res/sprite/rock.png";
  auto far = place(planet, 3000, 0);
  auto middle = place(rock, 1500, 0);
  auto near = place(planet, 600, 0);
  // Each world seen afresh: things gone from one frame to the next would burst as destroyed.
  auto centreOf = [&](std::vector<std::shared_ptr<Obj>> order)
  {
    world->objects = std::move(order);
    world->hitMarks = HitMarks{};
    return at(frame(), 640, 250);
  };
  const t_bunny_color nearAlone = centreOf({near});
  ASSERT_NE(centreOf({middle}), nearAlone) << "the probe must tell the two apart";
  for (auto order : {std::vector{far, middle, near}, std::vector{near, middle, far},
                     std::vector{middle, near, far}})
    EXPECT_EQ(centreOf(order), nearAlone);
}

TEST_F(Cockpit, VelocityNeedleStaysInsideTheRadar)
{
  world->navTab = nullptr;
  world->zoom = InGame::maxZoom;
  for (AcuPos v : {AcuPos{50, 0, 0}, AcuPos{0, 50, 0}, AcuPos{-50, -50, 0}, AcuPos{30, -50, 0}})
  {
    world->ship->velocity = v;
    Pixels pixels = frame();
    int inside = 0, outside = 0;
    // Below the heading tape, whose lubber line is yellow too.
    for (int y = 40; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
        if (at(pixels, x, y) == yellow)
          (x < 360 && y >= 360 ? inside : outside) += 1;
    EXPECT_EQ(outside, 0) << v.x << ", " << v.y;
    EXPECT_GT(inside, 150) << "the needle reaches the edge " << v.x << ", " << v.y;
  }
}

struct GaugeCase
{
  const char *what;
  void (*set)(InGame &);
  AcuPos centre;
  double fraction; // of the gauge's sweep, 0 empty, 0.5 upright, 1 full
};

class Gauges : public Cockpit, public testing::WithParamInterface<GaugeCase>
{
};

// A white needle pixel 20 pixels out from the gauge's hub, where the value points.
TEST_P(Gauges, NeedlesPointAtTheirValue)
{
  const GaugeCase &c = GetParam();
  c.set(*world);
  Pixels pixels = frame();
  const double a = -2.2 + 4.4 * c.fraction;
  const int x = static_cast<int>(std::lround(c.centre.x + 20 * std::sin(a)));
  const int y = static_cast<int>(std::lround(c.centre.y - 20 * std::cos(a)));
  EXPECT_EQ(at(pixels, x, y), white) << c.what << " at " << x << ", " << y;
  // And not where the opposite value would point.
  const double b = -2.2 + 4.4 * (1 - c.fraction);
  if (std::abs(c.fraction - 0.5) > 0.1)
  {
    EXPECT_NE(at(pixels, static_cast<int>(std::lround(c.centre.x + 20 * std::sin(b))),
                  static_cast<int>(std::lround(c.centre.y - 20 * std::cos(b)))),
              white)
        << c.what;
  }
}

// The target straight ahead of the ship, at this distance from its centre.
void facing(InGame &w, double distance)
{
  w.ship->angle = 0;
  w.ship->position = {w.target->position.x - distance, w.target->position.y, 0};
}

const AcuPos speedDial{432, 572, 0}, spinDial{530, 572, 0}, batteryDial{628, 572, 0};
const AcuPos closingDial{1060, 640, 0}, hullDial{1180, 640, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, Gauges,
    testing::Values(
        GaugeCase{"at rest", [](InGame &) {}, speedDial, 0},
        GaugeCase{"half the top speed", [](InGame &w) { w.ship->velocity = {0, -25, 0}; },
                  speedDial, 0.5},
        GaugeCase{"no spin", [](InGame &) {}, spinDial, 0.5},
        GaugeCase{"180 degrees a second to the right",
                  [](InGame &w) { w.ship->angularVelocity = pi * Obj::tickSeconds; }, spinDial, 1},
        GaugeCase{"90 degrees a second to the left",
                  [](InGame &w) { w.ship->angularVelocity = -pi / 2 * Obj::tickSeconds; },
                  spinDial, 0.25},
        GaugeCase{"full battery",
                  [](InGame &w)
                  {
                    energy &b = w.ship->batteryA;
                    b.charge = static_cast<double>(b.capacity) * b.percent / 100;
                  },
                  batteryDial, 1},
        GaugeCase{"half a battery",
                  [](InGame &w)
                  {
                    energy &b = w.ship->batteryA;
                    b.charge = static_cast<double>(b.capacity) * b.percent / 200;
                  },
                  batteryDial, 0.5},
        GaugeCase{"whole hull", [](InGame &) {}, hullDial, 1},
        GaugeCase{"a quarter of the top speed toward the target",
                  [](InGame &w)
                  {
                    facing(w, 5000);
                    w.ship->velocity = {Obj::maxVelocity / 4, 0, 0};
                  },
                  closingDial, 0.75},
        GaugeCase{"a quarter of the top speed away from it",
                  [](InGame &w)
                  {
                    facing(w, 5000);
                    w.ship->velocity = {-Obj::maxVelocity / 4, 0, 0};
                  },
                  closingDial, 0.25}),
    [](const testing::TestParamInfo<GaugeCase> &info)
    {
      std::string name;
      for (const char *c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

struct BandCase
{
  const char *what;
  double pastNearEdge; // distance from the target's centre, less its size
  int rulerFrom, rulerTo;
  t_bunny_color plate;
};

TEST_F(Cockpit, TheBandShowsOnTheRulerAndUnderTheBeacon)
{
  auto beacon = std::make_shared<Obj>(world->baliseConf, 999);
  beacon->position = world->target->position;
  world->balises.push_back(beacon);
  const double size = world->target->size;
  for (BandCase c : {BandCase{"too near", -40, 990, 1090, gaugeColour::tooNear},
                     BandCase{"inside", 75, 1090, 1160, gaugeColour::inBand},
                     BandCase{"far", 5000, 1160, 1261, gaugeColour::beyond}})
  {
    facing(*world, size + c.pastNearEdge);
    Pixels pixels = frame();
    // The marker is the only white above the ruler's zones.
    std::vector<int> marker;
    for (int x = 980; x < 1270; ++x)
      if (at(pixels, x, 509) == white)
        marker.push_back(x);
    ASSERT_FALSE(marker.empty()) << c.what;
    EXPECT_GE(marker.front(), c.rulerFrom - 2) << c.what;
    EXPECT_LE(marker.back(), c.rulerTo + 2) << c.what;
    // The tag's plate under the beacon, below its two lines.
    const int plateBottom = static_cast<int>(250 + beacon->size / 2 + 6 + 38);
    EXPECT_EQ(at(pixels, 640, plateBottom), c.plate) << c.what;
  }
}

TEST_F(Cockpit, ReloadBarFillsUpAndTurnsGreenWhenTheWeaponIsReady)
{
  world->navMode = world->pendingNav = false;
  std::shared_ptr<Weapon> gun = world->weapon();
  ASSERT_TRUE(gun);
  struct Case
  {
    const char *what;
    double cooldown;
    double battery;
    t_bunny_color start, end;
  };
  const double full = static_cast<double>(world->ship->batteryA.capacity);
  for (Case c : {Case{"ready", gun->maxCooldown, full, gaugeColour::inBand, gaugeColour::inBand},
                 Case{"half way", gun->maxCooldown / 2, full, gaugeColour::reloading, 0},
                 Case{"no power", gun->maxCooldown, 0, gaugeColour::warning, gaugeColour::warning}})
  {
    gun->cooldown = c.cooldown;
    world->ship->batteryA.charge = c.battery;
    Pixels pixels = frame();
    EXPECT_EQ(at(pixels, 84, 677), c.start) << c.what;
    if (c.end)
      EXPECT_EQ(at(pixels, 236, 677), c.end) << c.what;
    else
      EXPECT_NE(at(pixels, 236, 677), gaugeColour::reloading) << c.what << ": the rest is empty";
  }
}

TEST_F(Cockpit, AHitFlashesOnTheRockAndShowsItsHealth)
{
  ObjConf rock = objConf(ObjKind::Body, 100);
  rock.texPath = "res/sprite/rock.png";
  auto target = place(rock, 600, 0);
  // 100 across at 600: drawn 100 pixels wide from row 200; the health above it.
  auto changedAround = [&](const Pixels &a, const Pixels &b, int x0, int x1, int y0, int y1)
  {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += at(a, x, y) != at(b, x, y);
    return n;
  };
  Pixels before = frame();
  target->health -= 30;
  Pixels hit = frame();
  EXPECT_GT(changedAround(before, hit, 560, 720, 180, 320), 1000) << "a burst over the rock";
  EXPECT_GT(whiteIn(hit, 600, 680, 172, 188), 20) << "its health written above it";
  for (int i = 0; i < HitMarks::flashFrames; ++i)
    frame();
  Pixels later = frame();
  EXPECT_EQ(changedAround(before, later, 560, 720, 200, 300), 0) << "the burst is over";
  EXPECT_GT(whiteIn(later, 600, 680, 172, 188), 20) << "the health stays a while";

  world->objects.clear();
  Pixels destroyed = frame();
  int lit = 0;
  for (int y = 200; y < 300; ++y)
    for (int x = 590; x < 690; ++x)
      lit += at(destroyed, x, y) != black;
  EXPECT_GT(lit, 1000) << "a burst where the rock stood";
}

TEST_F(Cockpit, ShotsInFlightAreDrawnPingsAreNot)
{
  struct Case
  {
    const char *file;
    double distance;
    bool seen;
  };
  for (Case c : {Case{"res/proj/lightShell.dab", 300, true}, Case{"res/proj/lightShell.dab", 800, true},
                 Case{"res/proj/heavyShell.dab", 500, true}, Case{"res/ping.dab", 300, false}})
  {
    ProjConf conf;
    captureStdout([&] { conf.LoadConfFile(c.file); });
    world->projectiles = {std::make_shared<Proj>(conf, 500, 99)};
    world->projectiles.front()->position = {c.distance, 0, 0};
    Pixels pixels = frame();
    int lit = 0;
    for (int y = 230; y < 270; ++y)
      for (int x = 620; x < 660; ++x)
        lit += at(pixels, x, y) != black;
    EXPECT_EQ(lit > 20, c.seen) << c.file << " at " << c.distance << ": " << lit;
  }
}

} // namespace
} // namespace orb::test
