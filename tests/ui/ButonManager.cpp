/*
 * Unit tests of ButonManager, which keeps named groups of buttons and labels in insertion order
 * and maps a click position to the command word of the visible button under it. Buttons are added
 * with a rectangle, colours, pictures and a command. Labels are added with a position, box, text
 * and font. Each group keeps a hit box that grows to cover its buttons. The tests cover edge
 * inclusion and rounding in checkClick, which button wins on overlap, re-adding, showing and
 * hiding, relabelling, swapping pictures, popping, and the stdout dump.
 */
#include "ui/ButonManager.hpp"

#include <gtest/gtest.h>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

// An empty pixel array stands for a button without a picture. changePx traces it as "-1, -1 | -1,
// -1. nul".
std::shared_ptr<Bpixelarray> blank()
{
  return std::make_shared<Bpixelarray>();
}

// All three picture arguments share one blank array and the colours are fixed, so tests vary only
// group, id, rectangle, command and visibility.
void addButon(ButonManager &m, const std::string &groupe, const std::string &id,
              t_bunny_accurate_area square, const std::string &comande, bool visible = true)
{
  auto none = blank();
  m.add(groupe, id, visible, square, 0xFFFF00FF, 0xFFFFFFFF, none, none, none, comande);
}

struct ClickCase
{
  const char *what;
  Pos mouse;
  std::string word;
};

// The menu's play button and the shop's right third, whose fractional edges round toward zero.
class CheckClick : public ::testing::TestWithParam<ClickCase>
{
 protected:
  // play spans x 10..110 and y 580..630 with every edge included. The shop rectangle starts at
  // 853.33 and is 426.67 wide; its edges round toward zero, to 853 and 853 + 426.67 = 1279.67 →
  // 1279, and y 720 still counts.
  void SetUp() override
  {
    addButon(m, "outGame", "play", {10, 580, 100, 50}, "GoInGame");
    addButon(m, "shop", "shop", {1280 * 2.0 / 3, 0, 1280 / 3.0, 720}, "OpenShop");
  }
  ButonManager m;
};

TEST_P(CheckClick, EdgesAreIncluded)
{
  const ClickCase &c = GetParam();
  EXPECT_EQ(m.checkClick(c.mouse), c.word) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckClick,
    ::testing::Values(ClickCase{"top-left corner", Pos(10, 580), "GoInGame"},
                      ClickCase{"bottom-right corner", Pos(110, 630), "GoInGame"},
                      ClickCase{"right of the right edge", Pos(111, 600), ""},
                      ClickCase{"below the bottom edge", Pos(50, 631), ""},
                      ClickCase{"left of the left edge", Pos(9, 600), ""},
                      ClickCase{"above the top edge", Pos(50, 579), ""},
                      ClickCase{"left edge rounded down from 853.33", Pos(853, 0), "OpenShop"},
                      ClickCase{"one left of the rounded edge", Pos(852, 0), ""},
                      ClickCase{"right edge 853 + 426.67 rounded down", Pos(1279, 720), "OpenShop"},
                      ClickCase{"past the rounded right edge", Pos(1280, 360), ""},
                      ClickCase{"far away", Pos(-100000, 100000), ""}));

// A hit records its group and button. A miss returns an empty word but keeps them, and only
// unClick clears them.
TEST(ButonManager, PressIsRememberedUntilRelease)
{
  ButonManager m;
  addButon(m, "outGame", "play", {10, 580, 100, 50}, "GoInGame");
  EXPECT_EQ(m.checkClick(Pos(20, 590)), "GoInGame");
  EXPECT_EQ(m.clickedGroupe, "outGame");
  EXPECT_EQ(m.clickedButon, "play");
  EXPECT_EQ(m.checkClick(Pos(500, 10)), "");
  EXPECT_EQ(m.clickedButon, "play") << "a miss keeps the former pressed button";
  m.unClick();
  EXPECT_EQ(m.clickedGroupe, "");
  EXPECT_EQ(m.clickedButon, "");
}

// Hidden "late" is skipped although it was added first. Visible "b" beats "c" by order, and group
// "first" beats "second". Hiding "first" passes the hit to "second" and records that group.
TEST(ButonManager, OverlapGoesToTheEarliestGroupThenTheEarliestButton)
{
  ButonManager m;
  addButon(m, "first", "late", {0, 0, 50, 50}, "first-late", false);
  addButon(m, "first", "b", {0, 0, 50, 50}, "first-b");
  addButon(m, "first", "c", {0, 0, 50, 50}, "first-c");
  addButon(m, "second", "a", {0, 0, 50, 50}, "second-a");
  EXPECT_EQ(m.checkClick(Pos(5, 5)), "first-b");
  m.hide("first");
  EXPECT_EQ(m.checkClick(Pos(5, 5)), "second-a");
  EXPECT_EQ(m.clickedGroupe, "second");
}

// Re-adding "a" replaces its rectangle and command but keeps its place before "b". The group's hit
// box grows to 100 + 10 = 110 on each axis, and (5, 5) now hits only "b".
TEST(ButonManager, ReaddingKeepsThePlaceAndGrowsTheBox)
{
  ButonManager m;
  addButon(m, "g", "a", {0, 0, 10, 10}, "old");
  addButon(m, "g", "b", {0, 0, 10, 10}, "b");
  addButon(m, "g", "a", {100, 100, 10, 10}, "new");
  const Groupe &g = m.groupes.at("g");
  EXPECT_EQ(g.butonNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_DOUBLE_EQ(g.hitBoxMax.x, 110);
  EXPECT_DOUBLE_EQ(g.hitBoxMax.y, 110);
  EXPECT_EQ(m.checkClick(Pos(5, 5)), "b");
  EXPECT_EQ(m.checkClick(Pos(105, 105)), "new");
  EXPECT_EQ(m.groupeNames, (std::vector<std::string>{"g"}));
}

TEST(ButonManager, AddedLabelKeepsItsPlaceWhenReplaced)
{
  ButonManager m;
  auto font = test::gameSizedFont();
  m.add("g", "x", Pos(0, 0), AcuPos{10, 10, 0}, true, "one", font);
  m.add("g", "y", Pos(0, 0), AcuPos{10, 10, 0}, true, "two", font);
  m.add("g", "x", Pos(5, 6), AcuPos{10, 10, 0}, false, "three", font);
  const Groupe &g = m.groupes.at("g");
  EXPECT_EQ(g.labbelNames, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(g.labbels.at("x").text, "three");
  EXPECT_FALSE(g.labbels.at("x").visible);
  EXPECT_EQ(g.labbels.at("x").groupe, "g");
  // hitBoxMax stays 0, because only buttons enlarge it.
  EXPECT_DOUBLE_EQ(g.hitBoxMax.x, 0) << "labels never touch the hit box";
}

TEST(ButonManager, ShowAndHideByGroup)
{
  ButonManager m;
  auto font = test::gameSizedFont();
  addButon(m, "g", "b", {0, 0, 10, 10}, "w", false);
  m.add("g", "b", Pos(0, 0), AcuPos{10, 10, 0}, false, "t", font);
  // A table of member-function pointers, so each group-wide show or hide call is checked against
  // its return code and the visibility it leaves.
  struct Step
  {
    int (ButonManager::*op)(std::string);
    std::string groupe;
    int result;
    bool visibleAfter;
  };
  // Group calls return 0 for a known group and 1 for an unknown one. Unknown groups leave "g" as
  // it was.
  const Step steps[] = {
      {&ButonManager::show, "g", 0, true},
      {&ButonManager::hide, "missing", 1, true},
      {&ButonManager::hide, "g", 0, false},
      {&ButonManager::show, "missing", 1, false},
  };
  for (const Step &s : steps)
  {
    EXPECT_EQ((m.*s.op)(s.groupe), s.result) << s.groupe;
    EXPECT_EQ(m.groupes["g"].butons["b"].visible, s.visibleAfter) << s.groupe;
    EXPECT_EQ(m.groupes["g"].labbels["b"].visible, s.visibleAfter) << s.groupe;
  }
  // The checks use operator[] only on "g", so this count shows show and hide did not create
  // "missing".
  EXPECT_EQ(m.groupes.count("missing"), 0u);
}

TEST(ButonManager, ShowAndHideByName)
{
  ButonManager m;
  auto font = test::gameSizedFont();
  addButon(m, "g", "both", {0, 0, 10, 10}, "w", false);
  m.add("g", "both", Pos(0, 0), AcuPos{10, 10, 0}, false, "t", font);
  addButon(m, "g", "other", {0, 0, 10, 10}, "w", false);
  // Calls by name change both the button and the label of that id, and nothing else. Unlike the
  // group calls, they return 0 even for an unknown id or group.
  EXPECT_EQ(m.show("g", "both"), 0);
  EXPECT_TRUE(m.groupes["g"].butons["both"].visible);
  EXPECT_TRUE(m.groupes["g"].labbels["both"].visible);
  EXPECT_FALSE(m.groupes["g"].butons["other"].visible);
  EXPECT_EQ(m.show("g", "nothing"), 0);
  EXPECT_EQ(m.show("missing", "both"), 0);
  EXPECT_EQ(m.hide("g", "both"), 0);
  EXPECT_FALSE(m.groupes["g"].butons["both"].visible);
  EXPECT_FALSE(m.groupes["g"].labbels["both"].visible);
}

TEST(ButonManager, ShowAllAndHideAllReachEveryGroup)
{
  ButonManager m;
  addButon(m, "a", "b", {0, 0, 10, 10}, "w", false);
  addButon(m, "c", "d", {0, 0, 10, 10}, "w", false);
  m.showAll();
  EXPECT_TRUE(m.groupes["a"].butons["b"].visible);
  EXPECT_TRUE(m.groupes["c"].butons["d"].visible);
  m.hideAll();
  EXPECT_FALSE(m.groupes["a"].butons["b"].visible);
  EXPECT_FALSE(m.groupes["c"].butons["d"].visible);
}

class UpdateLabbel : public ::testing::Test
{
 protected:
  // " Play " is six characters in a 100 by 30 box. With the game-sized font, scale.x is 100/60, so
  // each character cell is 10 pixels wide.
  void SetUp() override
  {
    font = test::gameSizedFont();
    m.add("g", "l", Pos(10, 20), AcuPos{100, 30, 0}, true, " Play ", font);
  }
  const Labbel &label() { return m.groupes.at("g").labbels.at("l"); }
  ButonManager m;
  std::shared_ptr<Bpixelarray> font;
};

TEST_F(UpdateLabbel, NegativePositionAndBoxChangeOnlyTheText)
{
  // A position and box of -1 and a null font all mean "keep", so only the text changes.
  m.updateLabbel("g", "l", "Option", Pos(-1, -1), nullptr, AcuPos{-1, -1, 0});
  EXPECT_EQ(label().text, "Option");
  EXPECT_DOUBLE_EQ(label().pos.x, 10);
  EXPECT_DOUBLE_EQ(label().pos.y, 20);
  EXPECT_DOUBLE_EQ(label().scale.x, 100.0 / 60);
  EXPECT_EQ(label().font.get(), font.get());
}

// An empty pixel array is not taken as the new font, but a 2540 by 28 canvas is.
TEST_F(UpdateLabbel, FontOnlyWhenItHasAPicture)
{
  auto noPicture = std::make_shared<Bpixelarray>();
  m.updateLabbel("g", "l", " Play ", Pos(-1, 0), noPicture, AcuPos{-1, 0, 0});
  EXPECT_EQ(label().font.get(), font.get());
  auto wide = test::sizedCanvas(2540, 28);
  m.updateLabbel("g", "l", " Play ", Pos(-1, 0), wide, AcuPos{-1, 0, 0});
  EXPECT_EQ(label().font.get(), wide.get());
}

// The wide font gives cells 20 pixels wide and 28 high. "ab" then needs 40 pixels, so the 80 by 56
// box scales by 2 on both axes, and the new position is taken as given.
TEST_F(UpdateLabbel, PositionAndBoxRescaleWithTheNewTextAndFont)
{
  auto wide = test::sizedCanvas(2540, 28);
  m.updateLabbel("g", "l", "ab", Pos(0, 7), wide, AcuPos{80, 56, 0});
  EXPECT_DOUBLE_EQ(label().pos.x, 0);
  EXPECT_DOUBLE_EQ(label().pos.y, 7);
  EXPECT_DOUBLE_EQ(label().scale.x, 2) << "2 cells of 20 pixels in 80";
  EXPECT_DOUBLE_EQ(label().scale.y, 2) << "28 high in 56";
}

// An unknown label or group is ignored, and no group is created for it.
TEST_F(UpdateLabbel, UnknownNamesChangeNothing)
{
  m.updateLabbel("g", "nope", "x", Pos(0, 0), nullptr, AcuPos{1, 1, 0});
  m.updateLabbel("nope", "l", "x", Pos(0, 0), nullptr, AcuPos{1, 1, 0});
  EXPECT_EQ(label().text, " Play ");
  EXPECT_EQ(m.groupes.size(), 1u);
}

struct ChangePxCase
{
  const char *what;
  std::string groupe;
  std::string id;
  bool withPicture;
  // The exact stdout changePx is expected to print. An empty trace also means the old picture
  // stays.
  std::string trace;
};

class ChangePx : public ::testing::TestWithParam<ChangePxCase>
{
};

TEST_P(ChangePx, ReplacesTheIdlePictureWithATrace)
{
  const ChangePxCase &c = GetParam();
  ButonManager m;
  addButon(m, "outGame", "play", {10, 580, 100, 50}, "GoInGame");
  std::shared_ptr<Bpixelarray> canvas = c.withPicture ? test::sizedCanvas(30, 12) : blank();
  auto before = m.groupes["outGame"].butons["play"].sprit;
  ::testing::internal::CaptureStdout();
  // A known button prints a framed trace with its group and id, then the picture size twice
  // followed by "px", or -1s followed by "nul" for an empty picture. Unknown names print nothing.
  m.changePx(c.groupe, c.id, canvas);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.trace) << c.what;
  auto after = m.groupes["outGame"].butons["play"].sprit;
  EXPECT_EQ(after.get(), c.trace.empty() ? before.get() : canvas.get()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangePx,
    ::testing::Values(ChangePxCase{"with a picture", "outGame", "play", true,
                                   "_-BM CP-_outGame, play\n30, 12 | 30, 12. px\n-_______-\n"},
                      ChangePxCase{"without a picture", "outGame", "play", false,
                                   "_-BM CP-_outGame, play\n-1, -1 | -1, -1. nul\n-_______-\n"},
                      ChangePxCase{"unknown button", "outGame", "nope", true, ""},
                      ChangePxCase{"unknown group", "nope", "play", true, ""}));

// An unknown group is ignored. Popping "a" removes it from both the name list and the map, so (5,
// 5) falls through to "c" and its command "wc".
TEST(ButonManagerPop, GroupGoesWithItsButtonsAndLabels)
{
  ButonManager m;
  auto font = test::gameSizedFont();
  addButon(m, "a", "b", {0, 0, 10, 10}, "wa");
  m.add("a", "b", Pos(0, 0), AcuPos{10, 10, 0}, true, "t", font);
  addButon(m, "c", "d", {0, 0, 10, 10}, "wc");
  m.pop("nope");
  EXPECT_EQ(m.groupeNames.size(), 2u);
  m.pop("a");
  EXPECT_EQ(m.groupeNames, (std::vector<std::string>{"c"}));
  EXPECT_EQ(m.groupes.count("a"), 0u);
  EXPECT_EQ(m.checkClick(Pos(5, 5)), "wc");
}

struct PopCase
{
  const char *what;
  std::string groupe;
  std::string id;
  std::string trace;
  std::vector<std::string> butonsLeft;
  std::vector<std::string> labbelsLeft;
};

class PopByName : public ::testing::TestWithParam<PopCase>
{
};

// The fixture holds one id with both a button and a label, one button only and one label only. The
// button at 50 with width 10 makes the hit box 60 wide.
TEST_P(PopByName, RemovesTheButtonAndTheLabelWithATrace)
{
  const PopCase &c = GetParam();
  ButonManager m;
  auto font = test::gameSizedFont();
  addButon(m, "g", "both", {0, 0, 10, 10}, "w");
  m.add("g", "both", Pos(0, 0), AcuPos{10, 10, 0}, true, "t", font);
  addButon(m, "g", "buton", {50, 50, 10, 10}, "w");
  m.add("g", "labbel", Pos(0, 0), AcuPos{10, 10, 0}, true, "t", font);
  ::testing::internal::CaptureStdout();
  // For a known group, 120 dashes are always printed. A "g g i <id>" line follows only when a
  // label was removed.
  m.pop(c.groupe, c.id);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.trace) << c.what;
  const Groupe &g = m.groupes.at("g");
  EXPECT_EQ(g.butonNames, c.butonsLeft) << c.what;
  EXPECT_EQ(g.labbelNames, c.labbelsLeft) << c.what;
  EXPECT_EQ(g.butons.size(), c.butonsLeft.size()) << c.what;
  EXPECT_EQ(g.labbels.size(), c.labbelsLeft.size()) << c.what;
  EXPECT_DOUBLE_EQ(g.hitBoxMax.x, 60) << "the box does not shrink";
}

const std::string dashes = std::string(120, '-') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PopByName,
    ::testing::Values(
        PopCase{"button and label", "g", "both", dashes + "g g i both\n", {"buton"}, {"labbel"}},
        PopCase{"button only", "g", "buton", dashes, {"both"}, {"both", "labbel"}},
        PopCase{
            "label only", "g", "labbel", dashes + "g g i labbel\n", {"both", "buton"}, {"both"}},
        PopCase{"unknown name", "g", "nope", dashes, {"both", "buton"}, {"both", "labbel"}},
        PopCase{"unknown group", "nope", "both", "", {"both", "buton"}, {"both", "labbel"}}));

// The dump follows insertion order, z before a. Each group's text comes from Groupe's operator<<
// with an empty string, which is how the expected output is built.
TEST(ButonManager, PrintTerminalFramesEveryGroupDump)
{
  ButonManager m;
  addButon(m, "z", "b", {1, 2, 3, 4}, "w");
  addButon(m, "a", "b", {1, 2, 3, 4}, "w");
  ::testing::internal::CaptureStdout();
  m.printTerminal();
  std::string expected = "\n\nSTART OF THE DORUDEDA LOG\nGroupe: z: \n" + (m.groupes["z"] << "") +
                         "Groupe: a: \n" + (m.groupes["a"] << "") + "\nEND OF THE DORUDEDA LOG\n\n";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
}

} // namespace
} // namespace orb
