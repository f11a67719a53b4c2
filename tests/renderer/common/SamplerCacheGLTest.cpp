/*
 * Checks that SamplerCache gives one GL sampler object for each distinct set of sampling
 * parameters, and that those objects hold what their descriptions ask for. Each test makes its own
 * cache on the fixture's context, requests samplers by description, and then compares pointers,
 * the cache size or values read back from GL. A description's name is not part of its identity, so
 * two definitions with equal parameters end up as one object.
 */
#include "renderer/common/SamplerCache.h"

#include <functional>

#include <gtest/gtest.h>

#include "gl/Info.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using quillo::gl::SamplerState;
using quillo::gl::SamplerStateDesc;

class SamplerCacheGLTest : public kalvo::test::GlTestContext {};

// Queries the sampler object by its id, so nothing has to be bound to a texture unit first.
GLint parameter(GLuint sampler, GLenum name) {
  GLint value = 0;
  glGetSamplerParameteriv(sampler, name, &value);
  return value;
}

TEST_F(SamplerCacheGLTest, SameDescriptionGivesTheSameSamplerAndOneGlObject) {
  SamplerCache cache;
  // The live count is compared as a difference, because samplers made elsewhere may already exist
  // when the test starts.
  const std::size_t before = SamplerState::getLiveSamplerCount();
  SamplerState* first = cache.getSampler(samplers::clampToEdgeLinearSampler());
  SamplerState* second = cache.getSampler(samplers::clampToEdgeLinearSampler());
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(SamplerState::getLiveSamplerCount(), before + 1);
  EXPECT_TRUE(glIsSampler(first->getSamplerId()));
}

// The renderer asks for these at initialisation; names do not count, so the first request names
// the shared object.
TEST_F(SamplerCacheGLTest, DefinitionsDifferingOnlyInNameShareTheFirstRequested) {
  SamplerCache cache;
  // The order of this list decides the names checked below. The linear and trilinear clamp
  // samplers are requested before the two that share their parameters, so eight requests leave 8 -
  // 2 = 6 samplers, and the shared ones keep the earlier names.
  for (const SamplerStateDesc* desc :
       {&samplers::repeatTrilinearSampler(), &samplers::clampToEdgeNearestPointSampler(),
        &samplers::clampToEdgeAnisotropySampler(), &samplers::clampToEdgeTrilinearSampler(),
        &samplers::clampToEdgeLinearSampler(), &samplers::mirrorRepeatTrilinearSampler(),
        &samplers::brdfLutSampler(), &samplers::prefEnvironmentSampler()}) {
    cache.getSampler(*desc);
  }
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_EQ(cache.getSampler(samplers::brdfLutSampler())->getDesc().name, "ClampToEdgeLinearSampler");
  EXPECT_EQ(cache.getSampler(samplers::prefEnvironmentSampler())->getDesc().name, "ClampToEdgeTrilinearSampler");
  SamplerStateDesc renamed = samplers::clampToEdgeLinearSampler();
  renamed.name = "Something else";
  EXPECT_EQ(cache.getSampler(renamed), cache.getSampler(samplers::clampToEdgeLinearSampler()));
}

TEST_F(SamplerCacheGLTest, AnyOneHashedFieldMakesAnotherSampler) {
  // Each entry changes a single field and has to pick a value that differs from the original's, or
  // the key would stay the same. The comparison function and the border colours count even while
  // the flags that put them to use are off.
  const std::vector<std::pair<const char*, std::function<void(SamplerStateDesc&)>>> changes = {
      {"wrap S", [](SamplerStateDesc& d) { d.wrapS = GL_REPEAT; }},
      {"wrap T", [](SamplerStateDesc& d) { d.wrapT = GL_REPEAT; }},
      {"wrap R", [](SamplerStateDesc& d) { d.wrapR = GL_REPEAT; }},
      {"min filter", [](SamplerStateDesc& d) { d.minFilter = GL_NEAREST; }},
      {"mag filter", [](SamplerStateDesc& d) { d.magFilter = GL_NEAREST; }},
      {"anisotropy", [](SamplerStateDesc& d) { d.anisotropic = true; }},
      {"compare", [](SamplerStateDesc& d) { d.compare = true; }},
      {"compare function", [](SamplerStateDesc& d) { d.compareFunc = GL_GREATER; }},
      {"border flag", [](SamplerStateDesc& d) { d.useBorderColor = true; }},
      {"border red", [](SamplerStateDesc& d) { d.borderColor[0] = 1.0f; }},
      {"border green", [](SamplerStateDesc& d) { d.borderColor[1] = 1.0f; }},
      {"border blue", [](SamplerStateDesc& d) { d.borderColor[2] = 1.0f; }},
      {"border alpha", [](SamplerStateDesc& d) { d.borderColor[3] = 1.0f; }},
  };
  // A valid comparison function, so that switching the comparison on alone is a legal sampler.
  SamplerStateDesc original = samplers::clampToEdgeLinearSampler();
  original.compareFunc = GL_LEQUAL;
  SamplerCache cache;
  SamplerState* base = cache.getSampler(original);
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Every change starts from a fresh copy, so changes do not pile up from one entry to the next.
    SamplerStateDesc changed = original;
    change(changed);
    EXPECT_NE(SamplerCache::computeKey(changed), SamplerCache::computeKey(original));
    EXPECT_NE(cache.getSampler(changed), base);
  }
  // The loop only compares each sampler with the base. The size also shows that the changed ones
  // differ from each other: 13 changes and the base make 14.
  EXPECT_EQ(cache.size(), changes.size() + 1);
}

// What each definition asks for is what GL holds: read back from the sampler objects.
TEST_F(SamplerCacheGLTest, DefinitionParametersReadBackFromGl) {
  const bool hasAnisotropy = quillo::gl::Info::isExtensionSupported("GL_EXT_texture_filter_anisotropic");
  // Starts at 1, the value for no anisotropic filtering, which remains if the driver does not know
  // the query.
  GLfloat maximumAnisotropy = 1.0f;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maximumAnisotropy);
  SamplerCache cache;
  for (const SamplerStateDesc* desc : samplers::allSamplerDefinitions()) {
    SCOPED_TRACE(desc->name);
    const GLuint sampler = cache.getSampler(*desc)->getSamplerId();
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_WRAP_S), desc->wrapS);
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_WRAP_T), desc->wrapT);
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_WRAP_R), desc->wrapR);
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_MIN_FILTER), desc->minFilter);
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_MAG_FILTER), desc->magFilter);
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_COMPARE_MODE), desc->compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    // Without comparison the function is left at GL's default.
    EXPECT_EQ(parameter(sampler, GL_TEXTURE_COMPARE_FUNC), desc->compare ? desc->compareFunc : GL_LEQUAL);
    // Sentinels of -1 keep a read that wrote nothing from passing as the default border of four
    // zeros.
    GLfloat border[4] = {-1, -1, -1, -1};
    glGetSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    for (int i = 0; i < 4; ++i) {
      // The description's colour reaches GL only with the border flag on; otherwise GL's default,
      // transparent black, stays in place.
      EXPECT_EQ(border[i], desc->useBorderColor ? desc->borderColor[i] : 0.0f);
    }
    GLfloat anisotropy = 0.0f;
    glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    // The description only says yes or no, and yes means the driver's maximum. Without the
    // extension, even a sampler that asks for anisotropy is expected to stay at 1.
    EXPECT_EQ(anisotropy, desc->anisotropic && hasAnisotropy ? maximumAnisotropy : 1.0f);
  }
}

}  // namespace
}  // namespace pryden
