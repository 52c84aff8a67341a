// Keeps one drawn picture, and with it the graphics context, for the whole life of the suite.
// When the last picture on the graphics card goes, the context goes with its X connection and
// its software driver: the next picture reconnects, which a virtual X server refuses when it
// comes in quick succession, and a driver unloaded before the leak check leaves its own
// process-lifetime allocations unnamed, past the suppressions.
#include <gtest/gtest.h>

#include "Pixels.hpp"

namespace orb::test
{

// Never released: still reachable at exit, so not a leak, and the driver stays loaded until
// the leak check has run.
std::shared_ptr<Bpixelarray> *contextKeeper = nullptr;

} // namespace orb::test

namespace
{

class KeepContext : public ::testing::Environment
{
public:
  void SetUp() override
  {
    if (!orb::test::contextKeeper)
      orb::test::contextKeeper =
        new std::shared_ptr<orb::Bpixelarray>(orb::test::filled(1, 1, orb::test::black));
  }
};

const auto *const keepContext = ::testing::AddGlobalTestEnvironment(new KeepContext);

} // namespace
