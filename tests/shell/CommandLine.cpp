/*
 * Checks optionsFromCommandLine against a table of argument lists. Each list is paired with the
 * Options it should yield, or with nothing when the line must be refused. Each case gets a program
 * name in front and is passed as argc/argv together with a fixed time. The three fields are
 * compared only when both sides agree that parsing succeeded.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/CommandLine.hpp"

namespace
{

// One row of the table: the arguments given and the expected outcome.
struct Case
{
  std::vector<const char *> args; // after the program name
  // Seed, autoplay and its minutes; empty for a command line that is refused.
  std::optional<orb::Options> options;
};

TEST(CommandLine, SeedAndAutoplayFromTheArgumentsOrTheTime)
{
  // Passed in as the current time, so every case without --seed must report exactly this seed; for
  // example, {"--autoplay"} expects {now, true, 0}.
  constexpr unsigned int now = 1765600000;
  // The accepted rows take both "--seed N" and "--seed=N", allow leading zeros ("007" gives 7) and
  // allow 4294967295 as the largest seed. "--autoplay" alone gives zero minutes, while
  // "--autoplay=N" needs N to be at least 1.
  const Case cases[] = {
      {{}, orb::Options{now, false, 0}},
      {{"--seed", "1"}, orb::Options{1, false, 0}},
      {{"--seed", "0"}, orb::Options{0, false, 0}},
      {{"--seed", "4294967295"}, orb::Options{4294967295u, false, 0}},
      {{"--seed=42"}, orb::Options{42, false, 0}},
      {{"--seed", "007"}, orb::Options{7, false, 0}},
      {{"--autoplay"}, orb::Options{now, true, 0}},
      {{"--autoplay=15"}, orb::Options{now, true, 15}},
      {{"--seed", "3", "--autoplay"}, orb::Options{3, true, 0}},
      {{"--autoplay=2", "--seed=9"}, orb::Options{9, true, 2}},
      // Out of range, signed, not a whole decimal number, or missing.
      {{"--seed", "4294967296"}, std::nullopt},
      {{"--seed", "99999999999999999999"}, std::nullopt},
      {{"--seed", "-1"}, std::nullopt},
      {{"--seed", "+1"}, std::nullopt},
      {{"--seed", " 1"}, std::nullopt},
      {{"--seed", "1 "}, std::nullopt},
      {{"--seed", "0x10"}, std::nullopt},
      {{"--seed", "1.5"}, std::nullopt},
      {{"--seed", ""}, std::nullopt},
      {{"--seed="}, std::nullopt},
      {{"--seed"}, std::nullopt},
      {{"--seed", "--autoplay"}, std::nullopt},
      {{"--autoplay="}, std::nullopt},
      {{"--autoplay=0"}, std::nullopt},
      {{"--autoplay=-1"}, std::nullopt},
      {{"--autoplay", "5"}, std::nullopt},
      // Twice, or anything else.
      {{"--seed", "1", "--seed", "2"}, std::nullopt},
      {{"--autoplay", "--autoplay"}, std::nullopt},
      {{"--seed", "1", "extra"}, std::nullopt},
      {{"--seeds", "1"}, std::nullopt},
      {{"--seedx"}, std::nullopt},
      {{"--autoplayx"}, std::nullopt},
      {{"-s", "1"}, std::nullopt},
      {{"1"}, std::nullopt},
      {{""}, std::nullopt},
      {{"--help"}, std::nullopt},
  };
  for (const Case &c : cases)
  {
    // argv[0] is the program name, as a real process receives it, so the parser sees the case's
    // arguments from index 1 on.
    std::vector<const char *> argv{"orb"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The quoted arguments are appended to every failure message to identify the row; the quotes
    // make an empty argument visible.
    std::string shown;
    for (const char *a : c.args)
      shown += std::string("'") + a + "' ";
    const std::optional<orb::Options> got =
        orb::optionsFromCommandLine(static_cast<int>(argv.size()), argv.data(), now);
    // ASSERT ends the test here, because reading the fields below needs both optionals to hold a
    // value.
    ASSERT_EQ(got.has_value(), c.options.has_value()) << shown;
    if (!got)
      continue;
    EXPECT_EQ(got->seed, c.options->seed) << shown;
    EXPECT_EQ(got->autoplay, c.options->autoplay) << shown;
    EXPECT_EQ(got->autoplayMinutes, c.options->autoplayMinutes) << shown;
  }
}

} // namespace
