/*
 * Builds two mip chains with full-screen draws. The first pass copies the G-buffer depth into
 * level 0 of a pyramid and draws each further level from the one before it. The second takes such
 * a pyramid, fills level 0 of its own texture with ones, then draws its further levels from the
 * pyramid and its own previous level. Both attach one level at a time to a single framebuffer and
 * narrow the sampled range to the level before, then open the whole chain again for later readers.
 */
#include "renderer/passes/HiZPass.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/IRenderResultProducer.h"

namespace pryden {

namespace {

using quillo::gl::SamplerState;
using quillo::gl::SamplerStateDesc;
using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;

constexpr const char* kVertexFile = "data/fullscreen.vs";

// Nearest filtering returns stored values unblended; an average of two depths could describe a
// surface that is not there.
std::unique_ptr<SamplerState> makeSampler(GLint minFilter) {
  SamplerStateDesc desc;
  desc.name = "";
  desc.wrapS = GL_CLAMP_TO_EDGE;
  desc.wrapT = GL_CLAMP_TO_EDGE;
  desc.wrapR = GL_CLAMP_TO_EDGE;
  desc.minFilter = minFilter;
  desc.magFilter = GL_NEAREST;
  desc.anisotropic = false;
  desc.compare = false;
  desc.useBorderColor = false;
  return std::make_unique<SamplerState>(desc);
}

// Sizes below 1 are raised to 1, so a collapsed window still asks for a valid texture. The result
// may be null, which both `render` methods check before drawing.
std::unique_ptr<Texture> makeMipmappedTexture(int width, int height, GLenum internalFormat, GLenum pixelFormat,
                                              const char* label) {
  const TextureFormat format{GL_TEXTURE_2D, true, internalFormat, pixelFormat, GL_FLOAT, false, false};
  auto texture = Texture::create2d(std::max(width, 1), std::max(height, 1), format);
  if (texture) {
    texture->setName(label);
  }
  return texture;
}

// Equal limits leave a single level readable. GL allows drawing into one level of a texture while
// sampling another only if the attached level lies outside this range.
void setLevelRange(const Texture& texture, int base, int max) {
  glTextureParameteri(texture.getTextureId(), GL_TEXTURE_BASE_LEVEL, base);
  glTextureParameteri(texture.getTextureId(), GL_TEXTURE_MAX_LEVEL, max);
}

void attachLevel(const quillo::gl::Framebuffer& framebuffer, const Texture& texture, int level) {
  glNamedFramebufferTexture(framebuffer.getId(), GL_COLOR_ATTACHMENT0, texture.getTextureId(), level);
}

}  // namespace

// Counts the halvings of the larger side down to 1, plus level 0: 1920 x 1080 gives floor(10.9) +
// 1 = 11. The extra 1 in the maximum keeps the logarithm defined for empty sizes, which give one
// level.
int HiZPass::levelCount(int width, int height) {
  const int largest = std::max({width, height, 1});
  return static_cast<int>(std::floor(std::log2(static_cast<double>(largest)))) + 1;
}

HiZPass::HiZPass(int width, int height, IRenderResultProducer& gbuffer) : m_width(width), m_height(height) {
  (void)gbuffer.registerDepthConsumer(*this, m_gbufferDepth, false);
  m_copyShader = Shader::createFromFiles("HiZPass Copy Shader", kVertexFile, "data/hizPass_copy.fs", {}, {});
  m_mipShader = Shader::createFromFiles("HiZPass Mip Shader", kVertexFile, "data/hizPass_mip.fs", {}, {});
  (void)rebuildShader(m_mipShader.get());
  // Only the copy shader gets the reverse-depth switch, as it alone reads the G-buffer depth; the
  // mip shader works on the copy's output.
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(std::vector<Shader*>{m_copyShader.get()});
  (void)rebuildShader(m_copyShader.get());
  createTexture();
  m_framebuffer.create();
  m_copySampler = makeSampler(GL_NEAREST);
  m_mipSampler = makeSampler(GL_NEAREST_MIPMAP_NEAREST);
}

HiZPass::~HiZPass() {
  // The mutator points at the copy shader, so it goes while that shader still exists.
  m_reverseZMutator.reset();
  m_gbufferDepth.release();
}

void HiZPass::createTexture() {
  // Frees the old pyramid before allocating the new one, so that the two do not take up memory
  // together.
  m_pyramid.reset();
  m_pyramid = makeMipmappedTexture(m_width, m_height, GL_R32F, GL_RG, "Hi-Z Pyramid");
}

// The flag here must match the `reverseZ` later given to `render`: this one sets up the shader,
// that one picks the clear value.
void HiZPass::reloadShader(bool reverseZ) {
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  if (!rebuildShader(m_copyShader.get())) {
    LOG(WARNING) << "Could not loadAndCompile Hi-Z Pass copy shader!";
  }
  if (!rebuildShader(m_mipShader.get())) {
    LOG(WARNING) << "Could not loadAndCompile Hi-Z Pass mip shader!";
  }
}

void HiZPass::resize(int width, int height) {
  m_width = width;
  m_height = height;
  createTexture();
}

// Fetches the depth anew on each call and lets it go at the end. A missing shader, pyramid or
// depth is logged and leaves the pyramid as it was.
void HiZPass::render(bool reverseZ, float nearPlane, float farPlane) {
  if (m_copyShader == nullptr) {
    LOG(WARNING) << "Hi-Z Pass copy shader is nullptr!";
    return;
  }
  if (m_mipShader == nullptr) {
    LOG(WARNING) << "Hi-Z Pass mip shader is nullptr!";
    return;
  }
  if (m_pyramid == nullptr) {
    LOG(WARNING) << "Hi-Z Pass texture is nullptr!";
    return;
  }
  const Texture* depth = m_gbufferDepth.getTexture();
  if (depth == nullptr) {
    LOG(WARNING) << "Hi-Z Pass depth input texture is nullptr!";
    return;
  }

  RenderStateScope states;
  RenderState level = detail::fullscreenState(states.base());
  m_framebuffer.bind();
  {
    quillo::gl::DebugGroup group("Hi-Z Copy");
    level.viewport = {0, 0, m_width, m_height};
    states.use(level);
    attachLevel(m_framebuffer, *m_pyramid, 0);
    glUseProgram(0);
    // The far depth of the G-buffer's convention, for whatever the copy does not cover.
    m_lastClearValue = reverseZ ? 0.0f : 1.0f;
    glClearColor(m_lastClearValue, m_lastClearValue, m_lastClearValue, m_lastClearValue);
    glClear(GL_COLOR_BUFFER_BIT);
    m_copyShader->use();
    m_copyShader->setTexture2D("uDepthTexture", depth, 0, m_copySampler.get());
    m_copyShader->setUniform("uNearPlane", nearPlane);
    m_copyShader->setUniform("uFarPlane", farPlane);
    FullscreenQuad::instance().render();
  }

  // The count follows the G-buffer depth, which has the pyramid's size.
  const int levels = levelCount(depth->getWidth(), depth->getHeight());
  {
    quillo::gl::DebugGroup group("Hi-Z Mip Generation");
    m_mipShader->use();
    m_mipShader->setTexture2D("uDepthTexture", m_pyramid.get(), 0, m_mipSampler.get());
    for (int i = 1; i < levels; ++i) {
      m_mipShader->setUniform("uCurrentMip", static_cast<GLint>(i));
      // Level i - 1 is the sole input while level i is attached. For 1920 x 1080, i = 1 reads the
      // full size and draws 960 x 540, and i = 10 draws the last level, 1 x 1.
      setLevelRange(*m_pyramid, i - 1, i - 1);
      glNamedFramebufferTexture(m_framebuffer.getId(), GL_COLOR_ATTACHMENT0, m_pyramid->getTextureId(), i);
      // Matches GL's own mip sizes, where the shorter side stops at 1: level 9 of 1024 x 256 is 2
      // x 1, although 256 >> 9 is 0.
      m_lastLevelWidth = std::max(1, m_width >> i);
      m_lastLevelHeight = std::max(1, m_height >> i);
      level.viewport = {0, 0, m_lastLevelWidth, m_lastLevelHeight};
      states.use(level);
      FullscreenQuad::instance().render();
    }
  }
  // The whole chain is readable again. The storage is immutable, so GL keeps the maximum at the
  // last level it has (levels - 1) whatever larger value is set.
  setLevelRange(*m_pyramid, 0, levels - 1);
  m_framebuffer.unbind();
  m_gbufferDepth.releaseTexture();
}

HiZVisibilityPass::HiZVisibilityPass(int width, int height) : m_width(width), m_height(height) {
  m_visibilityShader =
      Shader::createFromFiles("Hi-Z Visibility Pass Shader", kVertexFile, "data/hizPass_visibility.fs", {}, {});
  (void)rebuildShader(m_visibilityShader.get());
  m_clearShader = Shader::createFromFiles("Hi-Z Visibility Clear Shader", kVertexFile, "data/basicColor.fs", {}, {});
  (void)rebuildShader(m_clearShader.get());
  createTexture();
  m_sampler = makeSampler(GL_NEAREST_MIPMAP_NEAREST);
  m_framebuffer.create();
}

HiZVisibilityPass::~HiZVisibilityPass() = default;

void HiZVisibilityPass::createTexture() {
  m_visibility.reset();
  m_visibility = makeMipmappedTexture(m_width, m_height, GL_R16F, GL_BGR, "Hi-Z Visibility");
}

void HiZVisibilityPass::reloadShader() {
  if (!rebuildShader(m_visibilityShader.get())) {
    LOG(WARNING) << "Could not loadAndCompile Hi-Z Visibility Pass shader!";
  }
  (void)rebuildShader(m_clearShader.get());
}

void HiZVisibilityPass::resize(int width, int height) {
  m_width = width;
  m_height = height;
  createTexture();
}

void HiZVisibilityPass::render(const Texture* pyramid) {
  if (pyramid == nullptr) {
    LOG(WARNING) << "Hi-Z Visbility: Hi-Z Depth Buffer is nullptr!";
    return;
  }
  if (m_visibilityShader == nullptr) {
    LOG(WARNING) << "Hi-Z Visibility: Shader is nullptr!";
    return;
  }
  if (m_visibility == nullptr) {
    LOG(WARNING) << "Hi-Z Visibility: Output texture is nullptr!";
    return;
  }
  RenderStateScope states;
  RenderState level = detail::fullscreenState(states.base());
  m_framebuffer.bind();

  // The loop below starts at level 1 and reads level 0 as its first input, so level 0 has to be
  // filled beforehand.
  if (m_clearShader != nullptr) {
    m_clearShader->use();
    attachLevel(m_framebuffer, *m_visibility, 0);
    level.viewport = {0, 0, m_width, m_height};
    states.use(level);
    m_clearShader->setUniform("uColor", glm::vec4(1.0f));
    FullscreenQuad::instance().render();
  }

  // The count comes from the pyramid but the levels attached are this pass's own, so both textures
  // need the same size; a larger pyramid would ask for levels that do not exist here.
  const int levels = pyramid->getMipLevelCount();
  m_visibilityShader->use();
  m_visibilityShader->setTexture2D("uDepthTexture", pyramid, 0, m_sampler.get());
  m_visibilityShader->setTexture2D("uVisibilityTexture", m_visibility.get(), 1, m_sampler.get());
  for (int i = 1; i < levels; ++i) {
    // Moves only the visibility range. The pyramid keeps its full range, which `HiZPass::render`
    // restores at its end, so that pass has to run first.
    setLevelRange(*m_visibility, i - 1, i - 1);
    m_visibilityShader->setUniform("uCurrentMip", static_cast<GLint>(i));
    attachLevel(m_framebuffer, *m_visibility, i);
    level.viewport = {0, 0, std::max(1, m_width >> i), std::max(1, m_height >> i)};
    states.use(level);
    FullscreenQuad::instance().render();
  }
  // Without this, later readers would see only the last input level.
  setLevelRange(*m_visibility, 0, levels - 1);
  m_framebuffer.unbind();
}

}  // namespace pryden
