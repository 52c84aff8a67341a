// What the cockpit remembers of hits from frame to frame: no display needed to follow it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Fixtures.hpp"
#include "ingame/Instruments.hpp"

namespace orb
{
namespace
{

class HitMarksTest : public ::testing::Test
{
 protected:
  // The object is built inside captureStdout so any console output from construction is kept out
  // of the test log. Its position is set afterwards.
  std::shared_ptr<Obj> make(int id, AcuPos at)
  {
    std::shared_ptr<Obj> obj;
    test::captureStdout([&]
                        { obj = std::make_shared<Obj>(test::objConf(ObjKind::Body, 160), id); });
    obj->position = at;
    return obj;
  }

  HitMarks marks;
  // Ids 1 and 2 are the keys that marks.marks is read with. Their health starts at 100, as the 70
  // after a loss of 30 shows.
  std::vector<std::shared_ptr<Obj>> objects{make(1, {500, 0, 0}), make(2, {800, 0, 0})};
};

// A hit sets flash to flashFrames and shown to healthFrames, and each later watch counts both down
// by one. Any further loss restarts both counts.
TEST_F(HitMarksTest, AHealthLossFlashesThenShowsTheHealthForAWhile)
{
  marks.watch(objects);
  EXPECT_EQ(marks.marks.at(1).flash, 0) << "the first look is no hit";
  objects[0]->health -= 30;
  marks.watch(objects);
  EXPECT_EQ(marks.marks.at(1).flash, HitMarks::flashFrames);
  EXPECT_EQ(marks.marks.at(1).shown, HitMarks::healthFrames);
  EXPECT_EQ(marks.marks.at(1).health, 70);
  EXPECT_EQ(marks.marks.at(2).flash, 0) << "the other object was not hit";
  for (int frame = 1; frame < HitMarks::flashFrames; ++frame)
    marks.watch(objects);
  EXPECT_EQ(marks.marks.at(1).flash, 1);
  marks.watch(objects);
  EXPECT_EQ(marks.marks.at(1).flash, 0) << "the burst lasts its frames";
  EXPECT_EQ(marks.marks.at(1).shown, HitMarks::healthFrames - HitMarks::flashFrames);
  objects[0]->health -= 10;
  marks.watch(objects);
  EXPECT_EQ(marks.marks.at(1).flash, HitMarks::flashFrames) << "every hit starts again";
  EXPECT_EQ(marks.marks.at(1).shown, HitMarks::healthFrames);
}

// A vanished object keeps the last position seen, here (900, 40). Its flash runs for flashFrames
// watches with nothing shown, then the entry is erased.
TEST_F(HitMarksTest, ADestroyedObjectBurstsWhereItStoodThenIsForgotten)
{
  marks.watch(objects);
  objects[1]->position = {900, 40, 0};
  marks.watch(objects);
  objects.pop_back();
  marks.watch(objects);
  const HitMarks::Mark &gone = marks.marks.at(2);
  EXPECT_EQ(gone.flash, HitMarks::flashFrames);
  EXPECT_EQ(gone.shown, 0) << "no health to show for a destroyed object";
  EXPECT_EQ(gone.position.x, 900);
  EXPECT_EQ(gone.position.y, 40);
  for (int frame = 1; frame < HitMarks::flashFrames; ++frame)
    marks.watch(objects);
  EXPECT_EQ(marks.marks.count(2), 1u);
  marks.watch(objects);
  EXPECT_EQ(marks.marks.count(2), 0u) << "dropped once its burst is over";
  EXPECT_EQ(marks.marks.size(), objects.size());
}

TEST_F(HitMarksTest, TheTableFollowsTheWorldInAnyNumberOfFrames)
{
  // A world whose objects come and go for a long while keeps a table no larger than itself
  // plus the bursts still showing.
  int next = 10;
  for (int frame = 0; frame < 2000; ++frame)
  {
    objects.erase(objects.begin());
    objects.push_back(make(next++, {double(frame), 0, 0}));
    marks.watch(objects);
    // Each frame removes one object, and its mark lingers at most flashFrames watches. That bounds
    // the table at the live objects plus flashFrames.
    ASSERT_LE(marks.marks.size(), objects.size() + HitMarks::flashFrames);
  }
}

} // namespace
} // namespace orb
