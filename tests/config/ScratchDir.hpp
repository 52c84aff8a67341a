// Shared fixture of the tests that read real files: a scratch folder of the test's own, named
// after the process and the test so that parallel runs never share one, with the library's
// process-wide state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config::testing
{

class ScratchDir : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    resetProcessState();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(::testing::TempDir()) /
          ("orb_" + std::string(test->test_suite_name()) + "_" + std::to_string(getpid()) + "_" +
           test->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    std::filesystem::remove_all(dir);
    resetProcessState();
  }
  // Writes content to name under the scratch folder, making its folders; the file's path.
  std::string write(const std::string &name, const std::string &content)
  {
    const std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path dir;
};

} // namespace orb::config::testing
