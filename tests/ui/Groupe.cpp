/*
 * Checks Buton and Groupe without drawing anything. It covers the text dumps built by operator<<,
 * which appends its argument after the dump, and confirms that a default button owns three
 * separate pictures. It also checks that update grows a group's hit box to cover every area it is
 * given, and that showAll and hideAll reach both buttons and labels. Groups are filled directly
 * through their public maps and name lists, and the name lists set the dump order.
 */
#include "ui/Groupe.hpp"

#include <gtest/gtest.h>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

TEST(ButonDump, DefaultButton)
{
  Buton b;
  // A default button dumps its fields between dashed lines, with a zero square, zero colours and
  // NULL where a picture size would be printed; the empty argument adds nothing after the closing
  // line.
  EXPECT_EQ(b << "", "--------\nid: Default\nprint: 1\n"
                     "square: 0.000000, 0.000000 | 0.000000, 0.000000\n"
                     "color outside: 0\ncolor back0\nsprit: NULL\n"
                     "comande: \"Default construtor UwU\"\n--------\n");
}

TEST(ButonDump, PicturedHiddenButtonThenTheArgument)
{
  auto idle = test::sizedCanvas(306, 36);
  auto blank = std::make_shared<Bpixelarray>();
  Buton b("inGame", "navigation", false, {384, 674, 306, 36.5}, 0xFFFF00FF, 0xFF00FF00, idle, blank,
          blank, "GoWeapon");
  // The square prints with six decimals, so 36.5 shows as 36.500000; the colours print as unsigned
  // decimal; and the idle picture's size, 306 by 36, takes the place of NULL.
  EXPECT_EQ(b << "tail", "--------\nid: navigation\nprint: 0\n"
                         "square: 384.000000, 674.000000 | 306.000000, 36.500000\n"
                         "color outside: 4294902015\ncolor back4278255360\n"
                         "sprit: 306, 36\ncomande: \"GoWeapon\"\n--------\ntail");
}

TEST(Buton, DefaultPicturesAreItsOwn)
{
  Buton b;
  // The three default pictures are separate objects, and the idle one has no picture yet.
  EXPECT_NE(b.sprit.get(), b.spritClick.get());
  EXPECT_NE(b.sprit.get(), b.spritHover.get());
  EXPECT_NE(b.spritClick.get(), b.spritHover.get());
  EXPECT_EQ(b.sprit->GetClip(), nullptr);
}

TEST(GroupeDump, NewGroupHasAnInvertedBox)
{
  Groupe g;
  // An empty group's box starts with a minimum of 1e10 and a maximum of 0, so the first update
  // sets the minimum but can leave the maximum at 0.
  EXPECT_EQ(g << "", "___---------___\nhit box: 10000000000.000000, 10000000000.000000 / "
                     "0.000000, 0.000000\nstart buton\nend Buton\nstart Labbel"
                     "---__________---\n");
}

TEST(GroupeDump, ButtonsThenLabelsInRegistrationOrder)
{
  Groupe g;
  // The dump follows butonNames rather than the map's keys, so z must appear before a.
  g.butonNames = {"z", "a"};
  g.butons["z"] = Buton();
  g.butons["z"].id = "z";
  g.butons["a"] = Buton();
  g.butons["a"].id = "a";
  g.labbelNames = {"l"};
  g.labbels["l"] = Labbel();
  g.labbels["l"].id = "l";
  std::string dump = g << "!";
  std::size_t z = dump.find("id: z");
  std::size_t a = dump.find("id: a");
  // Each label dumps as a dashed line followed by its id, and the first label comes straight after
  // the two section markers.
  std::size_t labels = dump.find("end Buton\nstart Labbel------------\nl\n");
  ASSERT_NE(z, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(labels, std::string::npos);
  EXPECT_LT(z, a);
  EXPECT_LT(a, labels);
  // The last label's closing line, then the group's closing line, then the argument end the dump.
  const std::string tail = "------------\n---__________---\n!";
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

// One update sequence: the areas fed in order, and the box corners expected after them; only x and
// y of each corner are compared.
struct UpdateCase
{
  const char *what;
  std::vector<t_bunny_accurate_area> areas;
  AcuPos min;
  AcuPos max;
};

class GroupeUpdate : public ::testing::TestWithParam<UpdateCase>
{
};

// update reads each area as x, y, width, height: the minimum follows x and y, and the maximum
// follows x + width and y + height.
TEST_P(GroupeUpdate, BoxCoversEveryArea)
{
  const UpdateCase &c = GetParam();
  Groupe g;
  for (const t_bunny_accurate_area &area : c.areas)
    g.update(area);
  EXPECT_DOUBLE_EQ(g.hitBoxMin.x, c.min.x) << c.what;
  EXPECT_DOUBLE_EQ(g.hitBoxMin.y, c.min.y) << c.what;
  EXPECT_DOUBLE_EQ(g.hitBoxMax.x, c.max.x) << c.what;
  EXPECT_DOUBLE_EQ(g.hitBoxMax.y, c.max.y) << c.what;
}

// In the first case, areas at y 580 and 655, each 50 high, span y from 580 to 655 + 50 = 705, and
// x from 10 to 10 + 100 = 110. In the last case the starting maximum of 0 is kept, because -30 +
// 10 = -20 stays below it.
INSTANTIATE_TEST_SUITE_P(Cases, GroupeUpdate,
                         ::testing::Values(UpdateCase{"the two menu buttons",
                                                      {{10, 580, 100, 50}, {10, 655, 100, 50}},
                                                      {10, 580, 0},
                                                      {110, 705, 0}},
                                           UpdateCase{"a smaller area inside does not shrink it",
                                                      {{0, 0, 100, 100}, {20, 20, 5, 5}},
                                                      {0, 0, 0},
                                                      {100, 100, 0}},
                                           UpdateCase{"each axis grows on its own",
                                                      {{50, 0, 10, 10}, {0, 50, 100, 5}},
                                                      {0, 0, 0},
                                                      {100, 55, 0}},
                                           UpdateCase{"negative coordinates",
                                                      {{-30, -20, 10, 10}},
                                                      {-30, -20, 0},
                                                      {0, 0, 0}}));

// The same key is used in both lists; buttons and labels live in separate maps, so it does not
// clash.
TEST(Groupe, ShowAllAndHideAllReachButtonsAndLabels)
{
  Groupe g;
  g.butonNames = {"b"};
  g.butons["b"] = Buton();
  g.labbelNames = {"b"};
  g.labbels["b"] = Labbel();
  g.showAll();
  EXPECT_TRUE(g.butons["b"].visible);
  EXPECT_TRUE(g.labbels["b"].visible);
  g.hideAll();
  EXPECT_FALSE(g.butons["b"].visible);
  EXPECT_FALSE(g.labbels["b"].visible);
}

} // namespace
} // namespace orb
