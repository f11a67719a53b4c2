/*
 * Builds sampler objects from descriptions in a live GL context and reads their state back from
 * the driver, so the checks rest on what GL holds and not on what the wrapper remembers. The first
 * two tests compare parameters with the description, including the fields that count only when
 * their switch is on. The last two follow ownership: scope end and move assignment must delete the
 * GL object, while the shared default sampler stays alive and untouched.
 */
#include "gl/SamplerState.h"

#include "gl/Info.h"
#include "support/GlTestContext.h"

namespace quillo::gl {
namespace {

using SamplerStateGLTest = kalvo::test::GlTestContext;

GLint parameter(GLuint sampler, GLenum name) {
  GLint value = 0;
  glGetSamplerParameteriv(sampler, name, &value);
  return value;
}

TEST_F(SamplerStateGLTest, ParametersReadBack) {
  SamplerStateDesc shadow;
  shadow.name = "shadow";
  shadow.wrapS = GL_CLAMP_TO_BORDER;
  shadow.wrapT = GL_CLAMP_TO_EDGE;
  shadow.wrapR = GL_MIRRORED_REPEAT;
  shadow.minFilter = GL_LINEAR_MIPMAP_NEAREST;
  shadow.magFilter = GL_NEAREST;
  shadow.compare = true;
  shadow.compareFunc = GL_GEQUAL;
  shadow.useBorderColor = true;
  shadow.borderColor = {1.0f, 0.5f, 0.25f, 0.0f};
  SamplerStateDesc plain;
  plain.compareFunc = GL_GREATER;  // ignored without compare
  plain.borderColor = {1.0f, 1.0f, 1.0f, 1.0f};  // ignored without useBorderColor

  // Both descriptions run through the same checks, so each conditional below is tried with its
  // switch on and off.
  for (const SamplerStateDesc& desc : {shadow, plain}) {
    SCOPED_TRACE(desc.name);
    SamplerState sampler(desc);
    const GLuint id = sampler.getSamplerId();
    ASSERT_TRUE(glIsSampler(id));
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_S), desc.wrapS);
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_T), desc.wrapT);
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_R), desc.wrapR);
    EXPECT_EQ(parameter(id, GL_TEXTURE_MIN_FILTER), desc.minFilter);
    EXPECT_EQ(parameter(id, GL_TEXTURE_MAG_FILTER), desc.magFilter);
    EXPECT_EQ(parameter(id, GL_TEXTURE_COMPARE_MODE), desc.compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    // With compare off GL's initial GL_LEQUAL must remain, although plain asks for GL_GREATER.
    EXPECT_EQ(parameter(id, GL_TEXTURE_COMPARE_FUNC), desc.compare ? desc.compareFunc : GL_LEQUAL);
    float border[4] = {};
    glGetSamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, border);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(border[i], desc.useBorderColor ? desc.borderColor[static_cast<std::size_t>(i)] : 0.0f);
    }
    float anisotropy = 0.0f;
    glGetSamplerParameterfv(id, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_FLOAT_EQ(anisotropy, 1.0f);
  }
}

TEST_F(SamplerStateGLTest, AnisotropicTakesTheDriverMaximum) {
  if (!Info::isExtensionSupported("GL_EXT_texture_filter_anisotropic")) {
    GTEST_SKIP() << "no anisotropic filtering on this driver";
  }
  SamplerStateDesc desc;
  desc.anisotropic = true;
  SamplerState sampler(desc);
  float maximum = 0.0f;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maximum);
  float anisotropy = 0.0f;
  glGetSamplerParameterfv(sampler.getSamplerId(), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
  EXPECT_FLOAT_EQ(anisotropy, maximum);
  EXPECT_GT(anisotropy, 1.0f);
}

TEST_F(SamplerStateGLTest, DefaultSamplerOutlivesSamplersAndKeepsGlDefaults) {
  // Counts are compared relative to this value, so samplers alive before the test do not disturb
  // it.
  const std::size_t live = SamplerState::getLiveSamplerCount();
  GLuint first = 0;
  {
    SamplerStateDesc desc;
    desc.minFilter = GL_NEAREST;
    SamplerState sampler(desc);
    first = sampler.getSamplerId();
    EXPECT_EQ(SamplerState::getLiveSamplerCount(), live + 1);
    ASSERT_NE(SamplerState::getDefaultSampler(), 0u);
    EXPECT_NE(SamplerState::getDefaultSampler(), first);
  }
  EXPECT_FALSE(glIsSampler(first));
  EXPECT_EQ(SamplerState::getLiveSamplerCount(), live);
  const GLuint defaultSampler = SamplerState::getDefaultSampler();
  EXPECT_TRUE(glIsSampler(defaultSampler));
  // GL's own initial filter, unlike the GL_NEAREST set on the sampler above, so a setting written
  // to the wrong object would show here.
  EXPECT_EQ(parameter(defaultSampler, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
  EXPECT_EQ(parameter(defaultSampler, GL_TEXTURE_WRAP_S), GL_REPEAT);
}

TEST_F(SamplerStateGLTest, MoveLeavesSourceEmpty) {
  SamplerState sampler(SamplerStateDesc{});
  const GLuint id = sampler.getSamplerId();
  SamplerState moved(std::move(sampler));
  EXPECT_EQ(sampler.getSamplerId(), 0u);
  EXPECT_EQ(moved.getSamplerId(), id);
  SamplerState other(SamplerStateDesc{});
  const GLuint otherId = other.getSamplerId();
  // Move assignment has to delete the sampler that other held before, or it would leak, and then
  // take over id without creating a new object.
  other = std::move(moved);
  EXPECT_FALSE(glIsSampler(otherId));
  EXPECT_EQ(other.getSamplerId(), id);
  EXPECT_TRUE(glIsSampler(id));
}

}  // namespace
}  // namespace quillo::gl
