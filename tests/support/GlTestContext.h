#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

struct GLFWwindow;

namespace kalvo::test {

// Fixture for tests that need OpenGL: an invisible window with a 4.5 core context on Mesa's software
// rasteriser (llvmpipe) under the private Xvfb of ./test.sh, current on the test's thread. SetUp
// fails the test, saying what it found, when the context is not llvmpipe 4.5 core; TearDown fails it
// on a pending GL error. One context per test program, made once and reused.
class GlTestContext : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  static GLFWwindow* window();
};

}  // namespace kalvo::test
