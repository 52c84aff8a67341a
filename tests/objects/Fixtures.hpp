// Small builders shared by the object suites.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objects/Conf.hpp"

namespace orb::test
{

// A definition with the given kind, size and mass and a plain health of 100; no sprite file,
// so the object gets the fallback picture.
inline ObjConf objConf(ObjKind type = ObjKind::Body, double size = 100.0, double mass = 1.0)
{
  ObjConf conf;

  conf.type = type;
  conf.name = "thing";
  conf.size = size;
  conf.mass = mass;
  conf.maxHealth = 100;
  conf.maxTemp = 50;
  return conf;
}

// Runs f with standard output captured and returns what it printed.
template <class F>
std::string captureStdout(F &&f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

template <class F>
std::string captureStderr(F &&f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

} // namespace orb::test
