#include "platform/glshare/GlContextShare.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/LogCapture.h"

namespace quillo::platform {
namespace {

// The registry's group rules, with handles that stand for contexts (nothing here reaches GLX: the
// contexts are never made current; the threads' rules are shown with real contexts in hostGLTest).
class GlContextShareTest : public ::testing::Test {
protected:
  void TearDown() override {
    GlContextShare::setShareFailure(std::nullopt);
    for (GlContextHandle context : {root, member, loner, otherRoot, otherMember}) {
      GlContextShare::forget(context);
    }
  }
  static GlContextHandle handle(std::uintptr_t n) { return reinterpret_cast<GlContextHandle>(n); }

  GlContextHandle root = handle(0x1000);
  GlContextHandle member = handle(0x2000);
  GlContextHandle loner = handle(0x3000);
  GlContextHandle otherRoot = handle(0x4000);
  GlContextHandle otherMember = handle(0x5000);
  int window = 0;  // stands for the root's window
};

TEST_F(GlContextShareTest, OnlyContextsOfTheRootsGroupShare) {
  GlContextShare::registerRoot(root, 11, nullptr, &window);
  GlContextShare::registerContext(member, 12, nullptr, root);
  GlContextShare::registerContext(loner, 13, nullptr, nullptr);
  EXPECT_EQ(GlContextShare::shareRoot(), root);
  EXPECT_EQ(GlContextShare::shareRootWindow(), &window);

  kalvo::test::LogCapture log;
  struct Case {
    const char* what;
    GlContextHandle a;
    GlContextHandle b;
    bool shares;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"root and member", root, member, true, 0},
      {"member and root", member, root, true, 0},
      {"a context made sharing nothing", member, loner, false, kGlShareNotShareable},
      {"a context never registered", root, handle(0x9999), false, kGlShareInvalidHandle},
      {"no context", nullptr, member, false, kGlShareInvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GlContextShare::shareLists(c.a, c.b), c.shares);
    EXPECT_EQ(GlContextShare::lastError(), c.error);
  }
  EXPECT_TRUE(log.contains("[GlContextShare] shareLists")) << log.text();

  // The test host's failure, until it is lifted.
  GlContextShare::setShareFailure(1450);
  EXPECT_FALSE(GlContextShare::shareLists(root, member));
  EXPECT_EQ(GlContextShare::lastError(), 1450u);
  GlContextShare::setShareFailure(std::nullopt);
  EXPECT_TRUE(GlContextShare::shareLists(root, member));

  // The last error is the calling thread's own.
  std::uint32_t otherThreads = 0;
  std::thread([&] {
    EXPECT_FALSE(GlContextShare::shareLists(member, loner));
    otherThreads = GlContextShare::lastError();
  }).join();
  EXPECT_EQ(otherThreads, kGlShareNotShareable);
  EXPECT_EQ(GlContextShare::lastError(), 0u);
}

TEST_F(GlContextShareTest, ANewRootStartsANewGroupAndAForgottenOneLeavesNone) {
  GlContextShare::registerRoot(root, 11, nullptr, &window);
  GlContextShare::registerContext(member, 12, nullptr, root);
  GlContextShare::registerRoot(otherRoot, 14, nullptr, nullptr);
  GlContextShare::registerContext(otherMember, 15, nullptr, otherRoot);
  EXPECT_TRUE(GlContextShare::shareLists(otherRoot, otherMember));
  // The old group keeps sharing among itself on the system's side, but not with the root's.
  EXPECT_FALSE(GlContextShare::isInRootGroup(member));
  EXPECT_FALSE(GlContextShare::shareLists(member, otherMember));
  EXPECT_EQ(GlContextShare::lastError(), kGlShareNotShareable);

  GlContextShare::forget(otherRoot);
  EXPECT_EQ(GlContextShare::shareRoot(), nullptr);
  EXPECT_EQ(GlContextShare::shareRootWindow(), nullptr);
  GlContextShare::registerContext(loner, 13, nullptr, otherMember);
  EXPECT_FALSE(GlContextShare::shareLists(otherMember, loner));  // no root, no sharing
  EXPECT_EQ(GlContextShare::lastError(), kGlShareNotShareable);
  // A later root's group holds none of the contexts made before it.
  GlContextShare::registerRoot(root, 11, nullptr, &window);
  EXPECT_FALSE(GlContextShare::isInRootGroup(otherMember));
  EXPECT_FALSE(GlContextShare::isInRootGroup(member));
  EXPECT_TRUE(GlContextShare::isInRootGroup(root));
}

}  // namespace
}  // namespace quillo::platform
