/*
 * Draws buttons and labels onto black targets and reads pixels back to see which picture is chosen
 * and in what order. grouPrint uses the pressed picture when both the group and button names
 * match. Otherwise it uses the hover picture when the mouse is within the square, edges included,
 * and the idle one in every other case; a hidden button draws nothing. ButonManager::print draws
 * buttons, then labels. A plain button's back colour is queued and drawn after all pictures. Each
 * test needs the virtual display that blackTarget checks for.
 */
#include <gtest/gtest.h>

#include "../Fixtures.hpp"
#include "Pixels.hpp"
#include "ui/ButonManager.hpp"

namespace orb
{
namespace
{

using test::black;
using test::blue;
using test::green;
using test::red;
using test::white;

// Idle, pressed and hover pictures of distinct colours: the layout's buttons share one blank
// picture for all three, which would hide a wrong choice.
struct Pictures
{
  std::shared_ptr<Bpixelarray> idle = test::filled(2, 2, red);
  std::shared_ptr<Bpixelarray> click = test::filled(2, 2, green);
  std::shared_ptr<Bpixelarray> hover = test::filled(2, 2, blue);
};

struct ChoiceCase
{
  const char *what;
  bool visible;
  Pos mouse;
  std::string pressedGroupe;
  std::string pressedButon;
  std::uint32_t expected;
};

class GrouPrintChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(GrouPrintChoice, PicksThePictureByState)
{
  const ChoiceCase &c = GetParam();
  Pictures p;
  Groupe g;
  g.butonNames = {"b"};
  // A 10 by 10 square at 10, 10 covers pixels 10 to 19, so probe 15, 15 falls on the 2 by 2
  // picture stretched over it.
  g.butons["b"] = Buton("g", "b", c.visible, {10, 10, 10, 10}, 0, 0, p.idle, p.click, p.hover, "");
  auto target = test::blackTarget(32, 32);
  grouPrint(*target, c.mouse, g, c.pressedGroupe, c.pressedButon);
  EXPECT_EQ(test::pixelAt(*target, 15, 15), c.expected) << c.what;
}

// The mouse at x or y 20 counts as hovering, even though the last drawn pixel is 19, while 21 does
// not. A press counts only when both the group name and the button name belong to this button.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrouPrintChoice,
    ::testing::Values(
        ChoiceCase{"idle", true, Pos(30, 30), "", "", red},
        ChoiceCase{"hover inside", true, Pos(12, 18), "", "", blue},
        ChoiceCase{"hover on the right and bottom edges", true, Pos(20, 20), "", "", blue},
        ChoiceCase{"hover on the left and top edges", true, Pos(10, 10), "", "", blue},
        ChoiceCase{"one past the right edge", true, Pos(21, 15), "", "", red},
        ChoiceCase{"one past the bottom edge", true, Pos(15, 21), "", "", red},
        ChoiceCase{"pressed, mouse away", true, Pos(30, 30), "g", "b", green},
        ChoiceCase{"pressed beats hover", true, Pos(15, 15), "g", "b", green},
        ChoiceCase{"same name pressed in another group", true, Pos(30, 30), "h", "b", red},
        ChoiceCase{"hidden, hovered", false, Pos(15, 15), "", "", black},
        ChoiceCase{"hidden, pressed", false, Pos(30, 30), "g", "b", black}));

void addButon(ButonManager &m, const std::string &groupe, const std::string &id,
              t_bunny_accurate_area square, std::shared_ptr<Bpixelarray> picture,
              std::uint32_t colorBack)
{
  // One picture serves as idle, pressed and hover, and the id doubles as the command.
  m.add(groupe, id, true, square, 0xFFFF00FF, colorBack, picture, picture, picture, id);
}

TEST(ButonManagerPrint, RectanglesLandOverPicturesAfterAllButtons)
{
  ButonManager m;
  auto none = std::make_shared<Bpixelarray>();
  // The plain button's picture has no size, so its back colour is drawn instead; it overlaps the
  // pictured button from x 5 to 9.
  addButon(m, "g", "plain", {0, 0, 10, 10}, none, white);
  addButon(m, "g", "pictured", {5, 0, 10, 10}, test::filled(2, 2, red), 0);
  auto target = test::blackTarget(32, 32);
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(test::pixelAt(*target, 2, 5), white);
  // x 7 lies under both buttons, and white shows that the rectangle landed after the red picture,
  // although the plain button was added first.
  EXPECT_EQ(test::pixelAt(*target, 7, 5), white) << "the queued rectangle comes last";
  EXPECT_EQ(test::pixelAt(*target, 12, 5), red);
  // print leaves the target's shape queue empty once it has drawn from it.
  EXPECT_EQ(target->shapeQueue.length, 0u);
}

TEST(ButonManagerPrint, PlainButtonIsFilledWithItsBackColourOnly)
{
  ButonManager m;
  auto none = std::make_shared<Bpixelarray>();
  // An 8 by 8 square at 4, 4 fills pixels 4 to 11 on each axis, so 12 and 3 fall outside.
  addButon(m, "g", "plain", {4, 4, 8, 8}, none, green);
  auto target = test::blackTarget(16, 16);
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(test::pixelAt(*target, 4, 4), green);
  EXPECT_EQ(test::pixelAt(*target, 11, 11), green);
  EXPECT_EQ(test::pixelAt(*target, 12, 12), black);
  EXPECT_EQ(test::pixelAt(*target, 3, 8), black);
}

// One pictured button and one captioned label, in a group that can be hidden.
class ManagerDrawing : public ::testing::Test
{
 protected:
  // Copying p keeps the fixture's pictures pointing at the same canvases the button draws.
  void SetUp() override
  {
    Pictures p;
    pictures = p;
    m.add("menu", "b", true, {0, 0, 10, 10}, 0, 0, p.idle, p.click, p.hover, "word");
    // A 127 by 2 font gives cells one pixel wide and two high, so abcd exactly fills the 4 by 2
    // box at 20, 0, and pixel 21, 1 lies inside it.
    font = test::filled(127, 2, white);
    m.add("menu", "caption", Pos(20, 0), AcuPos{4, 2, 0}, true, "abcd", font);
    target = test::blackTarget(32, 32);
  }
  // Pixel 5, 5 lies within the button's 10 by 10 square at the origin, away from the label.
  std::uint32_t buton() { return test::pixelAt(*target, 5, 5); }
  std::uint32_t caption() { return test::pixelAt(*target, 21, 1); }

  Pictures pictures;
  ButonManager m;
  std::shared_ptr<Bpixelarray> font;
  std::shared_ptr<Bpixelarray> target;
};

TEST_F(ManagerDrawing, EmptyNamesDrawButtonsThenLabels)
{
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(buton(), red);
  EXPECT_EQ(caption(), white);
}

TEST_F(ManagerDrawing, PressedButtonStaysPressedUntilRelease)
{
  // checkClick answers the command of the button under the point and leaves that button pressed,
  // so print shows the click picture with empty names until unClick.
  ASSERT_EQ(m.checkClick(Pos(5, 5)), "word");
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(buton(), green);
  m.unClick();
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(buton(), red);
}

TEST_F(ManagerDrawing, HiddenGroupIsDrawnOnlyByName)
{
  m.hide("menu");
  m.print(*target, Pos(5, 5), "", "");
  EXPECT_EQ(buton(), black);
  EXPECT_EQ(caption(), black);
  m.print(*target, Pos(5, 5), "menu", "b");
  // Naming the group and the button draws it even though the group is hidden, hovered because the
  // mouse at 5, 5 is on it.
  EXPECT_EQ(buton(), blue) << "a named button is drawn even when hidden";
  EXPECT_EQ(caption(), black) << "hidden labels stay undrawn";
}

TEST_F(ManagerDrawing, GroupNameWithoutButtonDrawsTheVisibleOnes)
{
  // A matching group with an empty button name draws its visible buttons idle.
  m.print(*target, Pos(100, 100), "menu", "");
  EXPECT_EQ(buton(), red);
  m.hide("menu", "b");
  // A fresh target, so red from the first print cannot stay under the next check.
  target = test::blackTarget(32, 32);
  m.print(*target, Pos(100, 100), "menu", "nothing");
  EXPECT_EQ(buton(), black);
  EXPECT_EQ(caption(), white);
}

TEST_F(ManagerDrawing, UnknownGroupDrawsLabelsOnly)
{
  // No group is named a, yet the visible group's labels are still drawn.
  m.print(*target, Pos(5, 5), "a", "");
  EXPECT_EQ(buton(), black);
  EXPECT_EQ(caption(), white);
}

TEST_F(ManagerDrawing, PoppedGroupTakesItsLabelsAlong)
{
  // pop removes the group together with its buttons and labels.
  m.pop("menu");
  m.print(*target, Pos(5, 5), "", "");
  EXPECT_EQ(buton(), black);
  EXPECT_EQ(caption(), black);
}

TEST_F(ManagerDrawing, ChangedIdlePictureIsDrawn)
{
  auto yellow = test::filled(3, 3, 0xFF00FFFF);
  ::testing::internal::CaptureStdout();
  // Standard output is captured around changePx and discarded; the yellow picture becomes the idle
  // one.
  m.changePx("menu", "b", yellow);
  ::testing::internal::GetCapturedStdout();
  m.print(*target, Pos(100, 100), "", "");
  EXPECT_EQ(buton(), 0xFF00FFFFu);
}

} // namespace
} // namespace orb
