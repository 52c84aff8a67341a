// Keeps one drawn picture alive for the whole suite. When the last picture on the graphics
// card goes, the graphics context goes with its X connection, and the next picture reconnects;
// a virtual X server refuses such connections when they come in quick succession.
#include <gtest/gtest.h>

#include "Pixels.hpp"

namespace
{

class KeepContext : public ::testing::Environment
{
public:
  void SetUp() override { keeper = orb::test::filled(1, 1, orb::test::black); }
  void TearDown() override { keeper.reset(); }

private:
  std::shared_ptr<orb::Bpixelarray> keeper;
};

const auto *const keepContext = ::testing::AddGlobalTestEnvironment(new KeepContext);

} // namespace
