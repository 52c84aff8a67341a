// The points of one game: destructions build a combo, deliveries add or cost a fixed amount.
#pragma once

namespace orb
{

class Score
{
 public:
  // What the world scores for each event.
  static constexpr int destroyed = 30;
  // Scored like a destruction.
  static constexpr int destroyedBig = 50;
  static constexpr int goodDelivery = 400;
  // The one index that takes points off.
  static constexpr int missedDelivery = 200;

  Score() = default;

  // Adds the points of one event, named by score_index. A destruction also counts towards the
  // combo, which is never reset within a game and makes each destruction worth 10 more than
  // the last.
  void scoring(int score_index);

  int points = 0;
  // Destructions so far in this game.
  int combo = 0;
};

} // namespace orb
