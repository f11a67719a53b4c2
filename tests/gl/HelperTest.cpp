/*
 * Checks the mapping from GL error codes to names, which needs no context because it is a pure
 * lookup with GLEW's text as fallback.
 */
#include "gl/Helper.h"

#include <gtest/gtest.h>

namespace quillo::gl {
namespace {

TEST(HelperTest, ErrorNames) {
  const std::pair<std::uint32_t, const char*> names[] = {
      {0x0500, "GL_INVALID_ENUM"},
      {0x0501, "GL_INVALID_VALUE"},
      {0x0502, "GL_INVALID_OPERATION"},
      {0x0503, "GL_STACK_OVERFLOW"},
      {0x0504, "GL_STACK_UNDERFLOW"},
      {0x0505, "GL_OUT_OF_MEMORY"},
      {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
      {0x0507, "GL_CONTEXT_LOST"},
      {0x8031, "GL_TABLE_TOO_LARGE"},
      {0xFFFFFFFFu, "GL_INVALID_INDEX"},
  };
  for (const auto& [code, name] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Helper::getErrorName(code), name);
  }
  // 0x0508 follows directly after the last consecutive code in the table, so it shows that the
  // lookup does not run past its entries.
  EXPECT_EQ(Helper::getErrorName(0x0508), reinterpret_cast<const char*>(glewGetErrorString(0x0508)))
      << "codes outside the table take GLEW's text";
}

}  // namespace
}  // namespace quillo::gl
