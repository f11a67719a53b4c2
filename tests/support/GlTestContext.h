#pragma once

#include <string>

#include <GL/glew.h>
#include <gtest/gtest.h>

struct GLFWwindow;

namespace kalvo::test {

// Fixture for tests that need OpenGL: an invisible window with a 4.5 core context on Mesa's software
// rasteriser (llvmpipe) under the private Xvfb of ./test.sh, current on the test's thread. When there
// is no such context SetUp fails the test, saying what it found, and ends the program (exit status 1)
// before any GL call; TearDown fails the test on a pending GL error. One context per test program,
// made once and reused.
class GlTestContext : public ::testing::Test {
public:
  // What the current context reports of itself (read back from GL).
  struct ContextDescription {
    std::string renderer;
    std::string version;
    GLint major = 0;
    GLint minor = 0;
    bool isCore = false;
  };
  static ContextDescription describeContext();

protected:
  void SetUp() override;
  void TearDown() override;

  static GLFWwindow* window();
};

}  // namespace kalvo::test
