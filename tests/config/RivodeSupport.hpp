// Shared fixture of the reader tests: a fresh tree, the process-wide state reset, and the
// error channel captured so that tests can check the report lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "config/eval/Expression.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/log.h"

namespace orb::config::testing
{

class RivodeTest : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    resetProcessState();
    errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    bunny_set_error_descriptor(fileno(errors));
  }
  void TearDown() override
  {
    resetProcessState();
    std::fclose(errors);
  }

  bool read(std::string_view code) { return readRivode(code, "test.dab", root); }

  // The node at path from the root, or null.
  SmallConf *at(std::string_view path)
  {
    SmallConf *contexts[] = {&root};
    return resolvePath(path, contexts);
  }

  // Everything written on the error channel so far.
  std::string errorText()
  {
    std::fflush(errors);
    std::string text;
    std::rewind(errors);
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), errors)) > 0;)
      text.append(chunk, n);
    std::fseek(errors, 0, SEEK_END);
    return text;
  }

  SmallConf root;
  std::FILE *errors = nullptr;
};

} // namespace orb::config::testing
