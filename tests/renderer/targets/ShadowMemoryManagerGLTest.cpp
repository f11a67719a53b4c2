/*
 * Exercises the pool that keeps shadow maps of one size as layers of a shared depth array. The
 * slots used here go by size: 256 is slot 0, 512 slot 1, 1024 slot 2 and 2048 slot 3. When layers
 * are added or given back, the array is rebuilt to the exact count, the remaining buffers are
 * attached to their new layers, and their owners are marked, because the depth drawn so far is
 * lost. The last tests check how the slots reach a shader's texture units and what the samplers
 * are set to.
 */
#include "renderer/targets/ShadowMemoryManager.h"

#include <memory>
#include <string>
#include <vector>

#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/LogMessage.h"
#include "renderer/targets/IRenderToTextureObject.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// The smallest owner the pool accepts. The flag records whether the pool asked for a new drawing,
// and the pool fills and empties the list, whose pointers the tests never delete.
struct Owner : IRenderToTextureObject {
  bool needsUpdate() const override { return isMarked; }
  void setNeedsUpdate(bool needsUpdate) override { isMarked = needsUpdate; }
  bool isMarked = false;
  std::vector<RenderToTextureBuffer*> buffers;
};

GLint attachmentParameter(const RenderToTextureBuffer& buffer, GLenum name) {
  // A GL query that fails leaves the value alone, and -1 cannot be taken for a layer or an object
  // name.
  GLint value = -1;
  glGetNamedFramebufferAttachmentParameteriv(buffer.getFramebuffer().getId(), GL_DEPTH_ATTACHMENT, name, &value);
  return value;
}

GLint levelParameter(const quillo::gl::Texture& texture, GLenum name) {
  GLint value = -1;
  glGetTextureLevelParameteriv(texture.getTextureId(), 0, name, &value);
  return value;
}

class ShadowMemoryManagerGLTest : public kalvo::test::GlTestContext {
protected:
  // The base class goes first, since samplers need a GL context. The order is compare and depth
  // with nearest filtering, then the same pair with linear filtering; the binding test relies on
  // these indices.
  void SetUp() override {
    GlTestContext::SetUp();
    m_samplers[0] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::compareSamplerDesc(false));
    m_samplers[1] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::depthSamplerDesc(false));
    m_samplers[2] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::compareSamplerDesc(true));
    m_samplers[3] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::depthSamplerDesc(true));
    m_pool = std::make_unique<ShadowMemoryManager>(ShadowSamplers{m_samplers[0].get(), m_samplers[1].get(),
                                                                   m_samplers[2].get(), m_samplers[3].get()});
  }
  // The pool was given raw sampler pointers, so it goes before the samplers. All of them go before
  // the base class's TearDown, because deleting GL objects needs the context.
  void TearDown() override {
    m_pool.reset();
    for (auto& sampler : m_samplers) {
      sampler.reset();
    }
    GlTestContext::TearDown();
  }

  // The array of the buffer and its layer as the framebuffer sees them.
  void expectAttached(const RenderToTextureBuffer& buffer, int slot, int layer) {
    const quillo::gl::Texture* array = m_pool->getSlot(slot).texture.get();
    // A fatal assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(buffer.getTexture(), array);
    EXPECT_EQ(buffer.getLayer(), layer);
    // The buffer's own record is not enough. Asking GL as well finds a framebuffer that is still
    // attached to the array from before a rebuild.
    EXPECT_EQ(attachmentParameter(buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), static_cast<GLint>(array->getTextureId()));
    EXPECT_EQ(attachmentParameter(buffer, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER), layer);
    EXPECT_EQ(glCheckNamedFramebufferStatus(buffer.getFramebuffer().getId(), GL_DRAW_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  }

  // Declared before the pool, so that members destroyed in reverse order also let the pool go
  // first.
  std::unique_ptr<quillo::gl::SamplerState> m_samplers[4];
  std::unique_ptr<ShadowMemoryManager> m_pool;
};

TEST_F(ShadowMemoryManagerGLTest, OneArrayPerSizeInAllocationOrderAndCompactedOnRelease) {
  EXPECT_EQ(ShadowMemoryManager::instance(), m_pool.get());
  Owner first;
  Owner second;
  Owner other;
  m_pool->requestBuffers(1024, 1, first.buffers, &first);
  m_pool->requestBuffers(1024, 1, second.buffers, &second);
  m_pool->requestBuffers(2048, 1, other.buffers, &other);
  ASSERT_EQ(first.buffers.size(), 1u);
  ASSERT_EQ(second.buffers.size(), 1u);
  ASSERT_EQ(other.buffers.size(), 1u);

  const quillo::gl::Texture* slot2 = m_pool->getSlot(2).texture.get();
  ASSERT_NE(slot2, nullptr);
  EXPECT_EQ(levelParameter(*slot2, GL_TEXTURE_WIDTH), 1024);
  EXPECT_EQ(levelParameter(*slot2, GL_TEXTURE_HEIGHT), 1024);
  EXPECT_EQ(levelParameter(*slot2, GL_TEXTURE_DEPTH), 2);
  EXPECT_EQ(levelParameter(*slot2, GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH_COMPONENT32F);
  // The first map was made when the array had a single layer. It must have been attached again to
  // the array with two.
  expectAttached(*first.buffers[0], 2, 0);
  expectAttached(*second.buffers[0], 2, 1);
  ASSERT_NE(m_pool->getSlot(3).texture, nullptr);
  EXPECT_EQ(levelParameter(*m_pool->getSlot(3).texture, GL_TEXTURE_DEPTH), 1);
  expectAttached(*other.buffers[0], 3, 0);
  for (const int empty : {0, 1, 4, 5, 6}) {
    EXPECT_EQ(m_pool->getSlot(empty).texture, nullptr) << empty;
  }
  int count = 0;
  // Depth takes 4 bytes a texel: two layers of 1024 give 8 MiB and one of 2048 gives 16 MiB. The
  // count is of layers, so it is 3 although there are only two arrays.
  EXPECT_EQ(m_pool->getMemoryStatistics(&count), 2ull * 1024 * 1024 * 4 + 2048ull * 2048 * 4);
  EXPECT_EQ(count, 3);

  // Requests set the marks too, so they are cleared to see only what the release does.
  first.isMarked = second.isMarked = other.isMarked = false;
  m_pool->releaseBuffers(first.buffers);
  EXPECT_TRUE(first.buffers.empty());
  // Layer 0 was given back, so the second owner's map moves from layer 1 to layer 0 of a smaller
  // array.
  EXPECT_EQ(levelParameter(*m_pool->getSlot(2).texture, GL_TEXTURE_DEPTH), 1);
  expectAttached(*second.buffers[0], 2, 0);
  EXPECT_TRUE(second.isMarked) << "a rebuilt array has lost the map's depth image";
  EXPECT_FALSE(other.isMarked) << "another size keeps its array";
  EXPECT_FALSE(first.isMarked);

  m_pool->releaseBuffers(second.buffers);
  // With its last layer gone, the slot drops the array altogether.
  EXPECT_EQ(m_pool->getSlot(2).texture, nullptr);
  EXPECT_EQ(m_pool->getMemoryStatistics(&count), 2048ull * 2048 * 4);
  EXPECT_EQ(count, 1);
  // The owners are locals and the pool keeps track of them for marking, so the last layers are
  // given back before they go out of scope.
  m_pool->releaseBuffers(other.buffers);
}

TEST_F(ShadowMemoryManagerGLTest, RequestReplacesTheOwnersLayersWithConsecutiveOnes) {
  Owner single;
  Owner cascades;
  // This layer comes first in the array, which puts the four cascades on layers 1 to 4.
  m_pool->requestBuffers(256, 1, single.buffers, &single);
  m_pool->requestBuffers(256, 4, cascades.buffers, &cascades);
  ASSERT_EQ(cascades.buffers.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    expectAttached(*cascades.buffers[static_cast<std::size_t>(i)], 0, i + 1);
  }
  // A new request of the same owner gives back its old layers first.
  single.isMarked = cascades.isMarked = false;
  // Moving to size 512 frees layer 0 of the 256 array, so the cascades slide from layers 1 to 4
  // down to 0 to 3.
  m_pool->requestBuffers(512, 2, single.buffers, &single);
  ASSERT_EQ(single.buffers.size(), 2u);
  expectAttached(*single.buffers[0], 1, 0);
  expectAttached(*single.buffers[1], 1, 1);
  for (int i = 0; i < 4; ++i) {
    expectAttached(*cascades.buffers[static_cast<std::size_t>(i)], 0, i);
  }
  // Both need drawing again: this owner has new maps, and the cascades lost theirs when their
  // array was rebuilt.
  EXPECT_TRUE(single.isMarked);
  EXPECT_TRUE(cascades.isMarked);

  // A refused size leaves the owner with nothing, and its old layers are given back.
  kalvo::test::LogCapture log;
  // 300 is not a power of two, so no slot fits. The two layers of size 512 are released all the
  // same, which empties slot 1.
  m_pool->requestBuffers(300, 1, single.buffers, &single);
  EXPECT_TRUE(single.buffers.empty());
  EXPECT_EQ(m_pool->getSlot(1).texture, nullptr);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Tried to get shadow sampler idx for non-power-of-two size: 300"));
  m_pool->releaseBuffers(cascades.buffers);
  int count = -1;
  EXPECT_EQ(m_pool->getMemoryStatistics(&count), 0u);
  EXPECT_EQ(count, 0);
}

TEST_F(ShadowMemoryManagerGLTest, UnknownBufferIsReportedAndTheOthersStillReleased) {
  Owner owner;
  m_pool->requestBuffers(256, 2, owner.buffers, &owner);
  // The pool never gave this buffer out, and it lives on the stack, so the pool must report it and
  // must not delete it.
  RenderToTextureBuffer stranger(256, nullptr);
  // Placed between the two real buffers: a release that stopped at the stranger would leave the
  // second one in the slot.
  owner.buffers.insert(owner.buffers.begin() + 1, &stranger);
  kalvo::test::LogCapture log;
  m_pool->releaseBuffers(owner.buffers);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Tried to delete unknown Shadowmap buffer from stash"));
  EXPECT_TRUE(owner.buffers.empty());
  EXPECT_TRUE(m_pool->getSlot(0).buffers.empty());
  EXPECT_EQ(m_pool->getSlot(0).texture, nullptr);
}

constexpr const char* kVertex = R"(
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
// Reads all fourteen samplers. A uniform that adds nothing to the output may be dropped by the
// linker, and its unit could then not be queried.
constexpr const char* kFragment = R"(
uniform sampler2DArrayShadow uShadowMap[7];
uniform sampler2DArray uShadowMapDepth[7];
out vec4 colour;
void main() {
  float sum = 0.0;
  for (int i = 0; i < 7; ++i) {
    sum += texture(uShadowMap[i], vec4(0.5, 0.5, 0.0, 0.5)) + texture(uShadowMapDepth[i], vec3(0.5, 0.5, 0.0)).r;
  }
  colour = vec4(sum);
}
)";

// The indexed query reads a unit directly and leaves the active texture unit as it is.
GLint boundTexture(int unit) {
  GLint name = -1;
  glGetIntegeri_v(GL_TEXTURE_BINDING_2D_ARRAY, static_cast<GLuint>(unit), &name);
  return name;
}

GLint boundSampler(int unit) {
  GLint name = -1;
  glGetIntegeri_v(GL_SAMPLER_BINDING, static_cast<GLuint>(unit), &name);
  return name;
}

TEST_F(ShadowMemoryManagerGLTest, BindsSevenSlotsOnFourteenUnitsAndResetsSeven) {
  Owner owner;
  // Only slot 1 gets an array, so the other six have to show the placeholder.
  m_pool->requestBuffers(512, 1, owner.buffers, &owner);
  quillo::gl::Shader shader("shadow-pool");
  shader.addSource(GL_VERTEX_SHADER, kVertex);
  shader.addSource(GL_FRAGMENT_SHADER, kFragment);
  ASSERT_TRUE(shader.compile(true));
  shader.use();

  for (const bool isLinear : {true, false}) {
    SCOPED_TRACE(isLinear);
    // The unit is passed in and moved on by the call: 13 plus two units for each of seven slots
    // gives 27.
    int unit = ShadowMemoryManager::kFirstShadowUnit;
    m_pool->bindShadowSamplers(shader, unit, isLinear);
    EXPECT_EQ(unit, 27);
    const GLint compare = static_cast<GLint>(m_samplers[isLinear ? 2 : 0]->getSamplerId());
    const GLint depth = static_cast<GLint>(m_samplers[isLinear ? 3 : 1]->getSamplerId());
    // Each slot takes a pair of units, so slot 1 is on 15 and 16. Both hold the same array and
    // differ only in the sampler: one compares depths, the other returns them.
    for (int slot = 0; slot < 7; ++slot) {
      const GLint expected = static_cast<GLint>(slot == 1 ? m_pool->getSlot(1).texture->getTextureId()
                                                          : m_pool->getPlaceholder()->getTextureId());
      EXPECT_EQ(boundTexture(13 + 2 * slot), expected) << slot;
      EXPECT_EQ(boundTexture(14 + 2 * slot), expected) << slot;
      EXPECT_EQ(boundSampler(13 + 2 * slot), compare) << slot;
      EXPECT_EQ(boundSampler(14 + 2 * slot), depth) << slot;
      GLint value = -1;
      glGetUniformiv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), ("uShadowMap[" + std::to_string(slot) + "]").c_str()), &value);
      // A sampler uniform holds the number of its texture unit, which has to match the bindings
      // checked above.
      EXPECT_EQ(value, 13 + 2 * slot);
      glGetUniformiv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), ("uShadowMapDepth[" + std::to_string(slot) + "]").c_str()), &value);
      EXPECT_EQ(value, 14 + 2 * slot);
    }
  }

  int unit = ShadowMemoryManager::kFirstShadowUnit;
  m_pool->resetShadowTextureUnits(unit);
  // The reset moves on by seven units, from 13 to 20, and the checks below cover just those.
  EXPECT_EQ(unit, 20);
  for (int u = 13; u < 20; ++u) {
    EXPECT_EQ(boundTexture(u), static_cast<GLint>(m_pool->getPlaceholder()->getTextureId())) << u;
    EXPECT_EQ(boundSampler(u), static_cast<GLint>(quillo::gl::SamplerState::getDefaultSampler())) << u;
  }
  glUseProgram(0);
  // Clears all fourteen units used above, so that no binding is left when the textures and
  // samplers are deleted.
  for (int u = 13; u < 27; ++u) {
    glBindTextureUnit(static_cast<GLuint>(u), 0);
    glBindSampler(static_cast<GLuint>(u), 0);
  }
  m_pool->releaseBuffers(owner.buffers);
}

TEST_F(ShadowMemoryManagerGLTest, SamplerDescriptions) {
  for (const bool isLinear : {true, false}) {
    const quillo::gl::SamplerStateDesc compare = ShadowMemoryManager::compareSamplerDesc(isLinear);
    const quillo::gl::SamplerStateDesc depth = ShadowMemoryManager::depthSamplerDesc(isLinear);
    EXPECT_EQ(compare.name, "DirectionalShadowmapCompareSampler");
    EXPECT_EQ(depth.name, "DirectionalShadowmapDepthSampler");
    // The two kinds share wrapping, filtering and border; besides the name, only the comparison
    // sets them apart.
    for (const auto* desc : {&compare, &depth}) {
      EXPECT_EQ(desc->wrapS, GL_CLAMP_TO_BORDER);
      EXPECT_EQ(desc->wrapT, GL_CLAMP_TO_BORDER);
      EXPECT_EQ(desc->wrapR, GL_CLAMP_TO_BORDER);
      EXPECT_EQ(desc->minFilter, isLinear ? GL_LINEAR : GL_NEAREST);
      EXPECT_EQ(desc->magFilter, isLinear ? GL_LINEAR : GL_NEAREST);
      EXPECT_FALSE(desc->anisotropic);
      EXPECT_TRUE(desc->useBorderColor);
      EXPECT_EQ(desc->borderColor, (std::array<float, 4>{0, 0, 0, 0}));
    }
    EXPECT_TRUE(compare.compare);
    // A comparison gives 1 where the reference is less than the stored depth. The border depth is
    // 0, so outside the map a reference of 0 or more gives 0.
    EXPECT_EQ(compare.compareFunc, GL_LESS);
    EXPECT_FALSE(depth.compare);
  }
}

}  // namespace
}  // namespace pryden
