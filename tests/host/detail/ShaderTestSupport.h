#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "host/nodes/BaseShader.h"
#include "host/render/ChannelData.h"

namespace kvhost::test {

// A shader owned by the test, freed the host's way.
struct ShaderDeleter {
  void operator()(BaseShader* shader) const { BaseShader::Free(shader); }
};
using Shader = std::unique_ptr<BaseShader, ShaderDeleter>;

inline Shader alloc(Int32 type) { return Shader(BaseShader::Alloc(type)); }

// The sample point (u, v, 0), as a texture lookup hands it to a shader.
inline ChannelData at(Float u, Float v) {
  ChannelData data;
  data.p = Vector(u, v, 0.0);
  return data;
}

inline void expectNear(const Vector& got, const Vector& expected) {
  EXPECT_NEAR(got.x, expected.x, 1e-9);
  EXPECT_NEAR(got.y, expected.y, 1e-9);
  EXPECT_NEAR(got.z, expected.z, 1e-9);
}

}  // namespace kvhost::test
