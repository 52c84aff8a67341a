// One picture drawn at the start stays on the graphics card for the whole run, so that the
// graphics context and its X connection are made once rather than once per test. It is never
// released: when the last context goes, the graphics driver unloads one of its modules and
// leaves a few of that module's allocations behind, which the leak checker reports.
#include <gtest/gtest.h>

#include <memory>

#include "../Fixtures.hpp"
#include "canvas/Bpixelarray.hpp"

namespace
{

class KeepContext : public testing::Environment
{
 public:
  void SetUp() override
  {
    static orb::Bpixelarray *const keeper = new orb::Bpixelarray;
    orb::test::captureStdout([&] { keeper->Init(1, 1); });
    keeper->Clear(0xFF000000);
  }
};

const testing::Environment *const keepContext = testing::AddGlobalTestEnvironment(new KeepContext);

} // namespace
