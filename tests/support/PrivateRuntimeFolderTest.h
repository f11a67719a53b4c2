#pragma once

#include "support/PrivateFolderTest.h"

namespace kalvo::test {

// Fixture for tests of lock files: each test gets a fresh runtime folder ($XDG_RUNTIME_DIR) of its
// own, removed afterwards, and the caller's value is restored.
class PrivateRuntimeFolderTest : public PrivateFolderTest {
protected:
  PrivateRuntimeFolderTest() : PrivateFolderTest("XDG_RUNTIME_DIR", "kalvo-runtime-test") {}
};

}  // namespace kalvo::test
