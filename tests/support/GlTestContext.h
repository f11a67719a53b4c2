#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

struct GLFWwindow;

namespace kalvo::test {

// Fixture for tests that need OpenGL: an invisible window with a 4.5 core context (Mesa's software
// rasteriser under Xvfb here), current on the test's thread. TearDown fails the test on a pending
// GL error. One context per test program, made once and reused.
class GlTestContext : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  static GLFWwindow* window();
};

}  // namespace kalvo::test
