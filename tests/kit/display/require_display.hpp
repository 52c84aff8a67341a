// Display suites fail, never skip, when there is no display to draw with.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "kit/picture.h"

namespace fixture
{

class RequireDisplay : public testing::Environment
{
 public:
  void SetUp() override
  {
    t_bunny_picture *probe = bunny_new_picture(1, 1);
    t_bunny_vertex quad[4] = {{{0, 0}, {0, 0}, 0xFFFFFFFF},
                              {{1, 0}, {0, 0}, 0xFFFFFFFF},
                              {{1, 1}, {0, 0}, 0xFFFFFFFF},
                              {{0, 1}, {0, 0}, 0xFFFFFFFF}};
    bool drawn = bunny_set_geometry_vertices(probe, BGY_QUADS, quad, 4, nullptr);
    bunny_delete_clipable(probe);
    if (!drawn)
    {
      // A failure here would only mark the tests skipped: end the whole run as failed.
      std::fprintf(stderr, "FAILED: these tests draw and need an X display "
                           "(scripts/test starts Xvfb)\n");
      std::exit(1);
    }
  }
};

inline testing::Environment *const requireDisplay =
    testing::AddGlobalTestEnvironment(new RequireDisplay);

} // namespace fixture
