/*
 * Checks on a GL context that a pair of lookup layers reaches the GPU unchanged and is filtered as
 * shaders expect. Both tests upload the same numbered tables; the first queries the texture's
 * state and compares its read-back floats with the CPU layers. The second binds the texture with a
 * separate sampler, lets a compute shader write three samples into a storage buffer and compares
 * them with texels fetched from the tables.
 */
#include "renderer/lights/LtcLookupTexture.h"

#include <string>
#include <vector>

#include "gl/SamplerState.h"
#include "gl/Texture.h"
#include "renderer/lights/LtcTables.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using LtcLookupTextureGLTest = kalvo::test::GlTestContext;

// Within a layer no two floats are equal, and the layers differ in sign beyond their first
// element, so a swapped texel, channel or layer shows. The long fraction in the inverse layer
// would not survive storage at half precision.
LtcTables numberedTables() {
  std::vector<float> inverse(LtcTables::kLayerFloats);
  std::vector<float> magnitude(LtcTables::kLayerFloats);
  for (std::size_t i = 0; i < inverse.size(); ++i) {
    inverse[i] = static_cast<float>(i) * 0.001f + 0.123456789f;
    magnitude[i] = -static_cast<float>(i) * 0.5f;
  }
  return LtcTables(std::move(inverse), std::move(magnitude));
}

GLint textureParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glGetTextureParameteriv(texture, name, &value);
  return value;
}

TEST_F(LtcLookupTextureGLTest, UploadReadsBackExactly) {
  const LtcTables tables = numberedTables();
  const std::unique_ptr<quillo::gl::Texture> texture = LtcLookupTexture::upload(tables);
  ASSERT_NE(texture, nullptr);
  const GLuint id = texture->getTextureId();

  GLint target = 0;
  glGetTextureParameteriv(id, GL_TEXTURE_TARGET, &target);
  EXPECT_EQ(target, GL_TEXTURE_2D_ARRAY);
  GLint value = 0;
  glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
  EXPECT_EQ(value, GL_RGBA32F);
  glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_WIDTH, &value);
  EXPECT_EQ(value, 64);
  glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_HEIGHT, &value);
  EXPECT_EQ(value, 64);
  glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_DEPTH, &value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(textureParameter(id, GL_TEXTURE_IMMUTABLE_LEVELS), 1);
  EXPECT_EQ(textureParameter(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(textureParameter(id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
    EXPECT_EQ(textureParameter(id, wrap), GL_CLAMP_TO_EDGE);
  }

  // The read-back holds array layer 0 and then layer 1, the order of getLayers(). Exact equality
  // is fair because 32-bit float storage does no rounding.
  std::vector<float> readBack(2 * LtcTables::kLayerFloats, -1.0f);
  glGetTextureImage(id, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(readBack.size() * sizeof(float)), readBack.data());
  EXPECT_EQ(readBack, tables.getLayers());
}

// A failed compile or link is only recorded, so a program name comes back either way and the
// caller must delete it.
GLuint compileCompute(const char* source) {
  const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE);
  const GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  glDeleteShader(shader);
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE);
  return program;
}

// A shader reads cell (x, y) = (roughness * 63, sqrt(1 - cos(theta)) * 63) at
// uv = (roughness, u) * 63 / 64 + 0.5 / 64 and interpolates between cells.
TEST_F(LtcLookupTextureGLTest, SamplerInterpolatesBetweenCells) {
  const LtcTables tables = numberedTables();
  const std::unique_ptr<quillo::gl::Texture> texture = LtcLookupTexture::upload(tables);
  ASSERT_NE(texture, nullptr);
  const quillo::gl::SamplerState sampler(LtcLookupTexture::samplerDesc());
  EXPECT_EQ(sampler.getDesc().name, "LTC_Sampler");

  // ltcUv(5/63) gives 5/64 + 0.5/64 = 5.5/64, the centre of texel 5, so the first sample is cell
  // (5, 7) unblended. The second lies halfway between columns 5 and 6, the third a quarter of the
  // way from row 2 to row 3 of layer 1.
  const GLuint program = compileCompute(R"(#version 450
layout(local_size_x = 1) in;
layout(binding = 0) uniform sampler2DArray uLTC_Data;
layout(std430, binding = 0) buffer Result { vec4 values[3]; };
vec2 ltcUv(float roughness, float u) { return vec2(roughness, u) * (63.0 / 64.0) + 0.5 / 64.0; }
void main() {
  values[0] = textureLod(uLTC_Data, vec3(ltcUv(5.0 / 63.0, 7.0 / 63.0), 0.0), 0.0);
  values[1] = textureLod(uLTC_Data, vec3(ltcUv(5.5 / 63.0, 7.0 / 63.0), 0.0), 0.0);
  values[2] = textureLod(uLTC_Data, vec3(ltcUv(9.0 / 63.0, 2.25 / 63.0), 1.0), 0.0);
})");
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferStorage(buffer, 3 * 4 * sizeof(float), nullptr, GL_DYNAMIC_STORAGE_BIT | GL_MAP_READ_BIT);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
  texture->bind(0);
  glBindSampler(0, sampler.getSamplerId());
  glUseProgram(program);
  glDispatchCompute(1, 1, 1);
  // The shader's writes must be visible to glGetNamedBufferSubData, which is what this barrier bit
  // covers; without it the read may return old contents.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  float result[12] = {};
  glGetNamedBufferSubData(buffer, 0, sizeof(result), result);
  glUseProgram(0);
  glBindSampler(0, 0);
  glDeleteProgram(program);
  glDeleteBuffers(1, &buffer);

  const auto at = tables.getInverseMatrixTexel(5, 7);
  const auto next = tables.getInverseMatrixTexel(6, 7);
  const auto low = tables.getMagnitudeFresnelTexel(9, 2);
  const auto high = tables.getMagnitudeFresnelTexel(9, 3);
  // Filtering weights have 8 fractional bits on llvmpipe, as on most GPUs.
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_FLOAT_EQ(result[c], at[c]);
    EXPECT_NEAR(result[4 + c], 0.5f * (at[c] + next[c]), 1e-5f);
    // Rows lie 256 floats apart, a step of 128 in this layer, so one weight step of 1/256 allows
    // an error of 0.5.
    EXPECT_NEAR(result[8 + c], 0.75f * low[c] + 0.25f * high[c], std::abs(high[c] - low[c]) / 256.0f + 1e-4f);
  }
}

}  // namespace
}  // namespace pryden
