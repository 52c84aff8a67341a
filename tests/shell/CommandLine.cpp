#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "shell/CommandLine.hpp"

namespace
{

struct Case
{
  std::vector<const char *> args; // after the program name
  std::optional<unsigned int> seed;
};

TEST(CommandLine, SeedFromTheArgumentsOrTheTime)
{
  constexpr unsigned int now = 1765600000;
  const Case cases[] = {
      {{}, now},
      {{"--seed", "1"}, 1u},
      {{"--seed", "0"}, 0u},
      {{"--seed", "4294967295"}, 4294967295u},
      {{"--seed=42"}, 42u},
      {{"--seed", "007"}, 7u},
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
      // Anything else.
      {{"--seed", "1", "--seed", "2"}, std::nullopt},
      {{"--seed", "1", "extra"}, std::nullopt},
      {{"--seeds", "1"}, std::nullopt},
      {{"--seedx"}, std::nullopt},
      {{"-s", "1"}, std::nullopt},
      {{"1"}, std::nullopt},
      {{""}, std::nullopt},
      {{"--help"}, std::nullopt},
  };
  for (const Case &c : cases)
  {
    std::vector<const char *> argv{"orb"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char *a : c.args)
      shown += std::string("'") + a + "' ";
    EXPECT_EQ(orb::seedFromCommandLine(static_cast<int>(argv.size()), argv.data(), now), c.seed)
        << shown;
  }
}

} // namespace
