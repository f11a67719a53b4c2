/*
 * Spreads the light of a frame over a chain of shrinking targets and adds the result back onto the
 * frame. render is the entry: it marks the level buffers as retained, runs downSample from level 0
 * to 6 and upSample from 6 back to 0, draws the add step into the output and drops the level
 * buffers. The order matters, because up-sampling reads each down-sampled level and the add reads
 * up-sampled level 0. The stored width and height feed the size uniforms, so resize changes them
 * together with the targets.
 */
#include "renderer/passes/BloomPass.h"

#include <string>

#include <glm/vec4.hpp>

#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/passes/detail/PostPassSupport.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

using quillo::gl::SamplerState;
using quillo::gl::SamplerStateDesc;
using quillo::gl::Shader;
using quillo::gl::Texture;

constexpr const char* kTag = "Bloom";

// Lookups beyond the image edge read a zero border instead of the repeated edge texel, so a bright
// pixel at the rim is not stretched outward. The filters passed here are not mipmap filters, so
// the textures need only their base level.
std::unique_ptr<SamplerState> makeBorderSampler(const char* name, GLint filter) {
  SamplerStateDesc desc;
  desc.name = name;
  desc.wrapS = GL_CLAMP_TO_BORDER;
  desc.wrapT = GL_CLAMP_TO_BORDER;
  desc.wrapR = GL_CLAMP_TO_BORDER;
  desc.minFilter = filter;
  desc.magFilter = filter;
  desc.anisotropic = false;
  desc.compare = false;
  desc.useBorderColor = false;
  desc.borderColor = {0.0f, 0.0f, 0.0f, 0.0f};
  return std::make_unique<SamplerState>(desc);
}

// (width, height, 1 / width, 1 / height) of a level.
glm::vec4 sizeUniform(const glm::ivec2& size) {
  // The divisions need sides of at least 1, which levelSize ensures. A level of 960 x 540 gives
  // (960, 540, 0.00104, 0.00185).
  return glm::vec4(static_cast<float>(size.x), static_cast<float>(size.y), 1.0f / static_cast<float>(size.x),
                   1.0f / static_cast<float>(size.y));
}

void initializeTarget(BufferedRenderTarget& target, const glm::ivec2& size) {
  if (!target.initializeSingleColorBuffer(size.x, size.y, defaultColorFormat())) {
    LOG(WARNING) << "[" << kTag << "] cannot set up target \"" << target.getName() << "\" of " << size.x << " x "
                 << size.y;
  }
}

}  // namespace

BloomPass::BloomPass(int width, int height) : BloomPass(width, height, detail::processPool("BloomPass")) {}

// Both targets of a level share one size, so an up-sample draw lines up with the down-sampled
// image it reads. For 1920 x 1080 the levels are 1920 x 1080, 960 x 540, 480 x 270, 240 x 135, 120
// x 67, 60 x 33 and 30 x 16.
BloomPass::BloomPass(int width, int height, RenderBufferPool& pool) : m_width(width), m_height(height) {
  m_output = std::make_unique<BufferedRenderTarget>("Bloom-Output", pool);
  initializeTarget(*m_output, glm::ivec2(width, height));
  for (int i = 0; i < kLevelCount; ++i) {
    const glm::ivec2 size = levelSize(width, height, i);
    m_downSampleTargets[i] = std::make_unique<BufferedRenderTarget>("Bloom-DownSample#" + std::to_string(i), pool);
    m_upSampleTargets[i] = std::make_unique<BufferedRenderTarget>("Bloom-UpSample#" + std::to_string(i), pool);
    initializeTarget(*m_downSampleTargets[i], size);
    initializeTarget(*m_upSampleTargets[i], size);
  }
  m_downSampleShader = detail::createFullscreenShader("Bloom Downsampling", "data/bloom_downsample.fs", kTag);
  m_upSampleShader = detail::createFullscreenShader("Bloom Upsampling", "data/bloom_upsample.fs", kTag);
  m_addShader = detail::createFullscreenShader("Bloom Add", "data/bloom_add.fs", kTag);
  m_linearSampler = makeBorderSampler("Bloom Linear Sampler", GL_LINEAR);
  m_nearestSampler = makeBorderSampler("Bloom Nearest Sampler", GL_NEAREST);
}

// Defined here because the header only forward-declares the shader and sampler types, and
// unique_ptr needs them complete to delete them.
BloomPass::~BloomPass() = default;

glm::ivec2 BloomPass::levelSize(int width, int height, int level) {
  const auto side = [level](int full) {
    // The shift drops the remainder, so 135 at level 1 gives 67. At level 6 a side of 40 gives 0,
    // which is raised to 1 so that no target is empty.
    const int divided = full >> level;
    return divided < 2 ? 1 : divided;
  };
  return glm::ivec2(side(width), side(height));
}

BufferedRenderTarget* BloomPass::getDownSampleTarget(int level) const {
  return level >= 0 && level < kLevelCount ? m_downSampleTargets[level].get() : nullptr;
}

BufferedRenderTarget* BloomPass::getUpSampleTarget(int level) const {
  return level >= 0 && level < kLevelCount ? m_upSampleTargets[level].get() : nullptr;
}

void BloomPass::forEachLevelTarget(void (*action)(BufferedRenderTarget&)) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (m_downSampleTargets[i]) {
      action(*m_downSampleTargets[i]);
    }
    if (m_upSampleTargets[i]) {
      action(*m_upSampleTargets[i]);
    }
  }
}

std::shared_ptr<RenderBufferHandle> BloomPass::render(const shared::RenderSettings& settings, const Texture* input) {
  // The early returns come before any level buffer is retained, so they have nothing to undo.
  if (!m_output || !detail::isShaderUsable(m_addShader.get())) {
    LOG(WARNING) << "[Bloom] Add shader is not ready; frame left without glow";
    return {};
  }
  if (input == nullptr) {
    LOG(WARNING) << "[Bloom] no input texture";
    return {};
  }
  quillo::gl::DebugGroup group("bloom");
  RenderStateScope states;

  // The chains read each level after drawing the next one: the buffers must survive their unbind.
  forEachLevelTarget([](BufferedRenderTarget& target) { target.setAllColorRetained(true); });
  downSample(settings, input);
  upSample(settings.bloomInnerWeight, settings.bloomOuterWeight);

  detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), *m_output), *m_output, false);
  m_addShader->use();
  m_addShader->setUniform("uIntensity", settings.bloomIntensity);
  m_addShader->setTextureTarget("uImage", input, input->getFormat().target, 0, m_nearestSampler.get());
  // upSample draws nothing without a usable shader, so level 0 may have no buffer; the add is then
  // drawn with a null glow texture.
  const auto glow = m_upSampleTargets[0]->getColorBuffer(0);
  m_addShader->setTexture2D("uGlow", glow ? glow->getTexture() : nullptr, 1, m_nearestSampler.get());
  FullscreenQuad::instance().render();
  // Taken before the unbind: the output is not marked as retained like the levels, so this handle
  // is what keeps its buffer for the caller.
  auto result = m_output->getColorBuffer(0);
  m_output->unbind();

  forEachLevelTarget([](BufferedRenderTarget& target) { target.dropAllColorAttachments(true); });
  return result;
}

void BloomPass::downSample(const shared::RenderSettings& settings, const Texture* input) {
  // m_output stands for all targets here: the constructor makes them together and release drops
  // them together, so the levels need no null check of their own.
  if (!m_output) {
    return;
  }
  const bool canDraw = detail::isShaderUsable(m_downSampleShader.get());
  RenderStateScope states;
  for (int i = 0; i < kLevelCount; ++i) {
    BufferedRenderTarget& target = *m_downSampleTargets[i];
    const glm::ivec2 size = levelSize(m_width, m_height, i);
    detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), target), target, false);
    if (canDraw) {
      m_downSampleShader->use();
      m_downSampleShader->setUniform("uTargetSize", sizeUniform(size));
      if (i == 0) {
        // The input is taken to have the pass's size, so source and target sizes are equal at
        // level 0. From level 1 on, the source is the level before, about twice as large.
        m_downSampleShader->setUniform("uSourceSize", sizeUniform(size));
        m_downSampleShader->setTexture2D("uImage", input, 0, m_linearSampler.get());
        // Set once: the value holds for every level of this chain.
        m_downSampleShader->setUniform("uApplyTonemapping", static_cast<GLint>(settings.fireflyReduction ? 1 : 0));
      } else {
        const auto source = m_downSampleTargets[i - 1]->getColorBuffer(0);
        m_downSampleShader->setUniform("uSourceSize", sizeUniform(levelSize(m_width, m_height, i - 1)));
        m_downSampleShader->setTexture2D("uImage", source ? source->getTexture() : nullptr, 0, m_linearSampler.get());
      }
      FullscreenQuad::instance().render();
    }
    target.unbind();
  }
}

void BloomPass::upSample(float innerWeight, float outerWeight) {
  if (!m_output) {
    return;
  }
  if (!detail::isShaderUsable(m_upSampleShader.get())) {
    LOG(WARNING) << "[Bloom] Upsample shader is nullptr!";
    return;
  }
  // The weights hold for the whole chain, and a program keeps its uniform values between draws, so
  // they are set once.
  m_upSampleShader->use();
  m_upSampleShader->setUniform("uInnerWeight", innerWeight);
  m_upSampleShader->setUniform("uOuterWeight", outerWeight);
  RenderStateScope states;
  for (int i = kLevelCount - 1; i >= 0; --i) {
    BufferedRenderTarget& target = *m_upSampleTargets[i];
    detail::beginFullscreenTarget(states, detail::fullscreenState(states.base(), target), target, false);
    m_upSampleShader->use();
    const bool hasPrevious = i < kLevelCount - 1;
    // Written at each level, because the last draw of the previous frame left it at 1. Only level
    // 6 gets 0, as it has no smaller level to read. For 1920 x 1080, level 5 then combines its 60
    // x 33 image with the 30 x 16 one.
    m_upSampleShader->setUniform("uHasUpsampledImage", static_cast<GLint>(hasPrevious ? 1 : 0));
    if (hasPrevious) {
      const auto previous = m_upSampleTargets[i + 1]->getColorBuffer(0);
      m_upSampleShader->setUniform("uPrevSize", sizeUniform(levelSize(m_width, m_height, i + 1)));
      m_upSampleShader->setTexture2D("uPrevUpsampledImage", previous ? previous->getTexture() : nullptr, 1,
                                     m_linearSampler.get());
    }
    const auto downSampled = m_downSampleTargets[i]->getColorBuffer(0);
    if (downSampled && downSampled->getTexture() != nullptr) {
      m_upSampleShader->setUniform("uTargetSize", sizeUniform(levelSize(m_width, m_height, i)));
      m_upSampleShader->setTexture2D("uImage", downSampled->getTexture(), 0, m_linearSampler.get());
      FullscreenQuad::instance().render();
    }
    target.unbind();
  }
}

bool BloomPass::resize(int width, int height) {
  m_width = width;
  m_height = height;
  bool isChanged = false;
  if (m_output) {
    // The call stands left of || so that it runs even when isChanged is already true; swapped, the
    // first change would leave the later targets at their old size.
    isChanged = m_output->resize(width, height, m_output->getDepth()) || isChanged;
  }
  for (int i = 0; i < kLevelCount; ++i) {
    const glm::ivec2 size = levelSize(width, height, i);
    for (auto* target : {m_downSampleTargets[i].get(), m_upSampleTargets[i].get()}) {
      if (target != nullptr) {
        isChanged = target->resize(size.x, size.y, target->getDepth()) || isChanged;
      }
    }
  }
  return isChanged;
}

void BloomPass::reloadShaders() {
  (void)detail::rebuildPostShader(m_downSampleShader.get(), kTag);
  (void)detail::rebuildPostShader(m_upSampleShader.get(), kTag);
  (void)detail::rebuildPostShader(m_addShader.get(), kTag);
}

// Clearing m_output is what makes render, downSample and upSample return early afterwards. resize
// then passes over the null targets and returns false, though it still stores the new size.
void BloomPass::release() {
  m_downSampleShader.reset();
  m_upSampleShader.reset();
  m_addShader.reset();
  m_linearSampler.reset();
  m_nearestSampler.reset();
  m_output.reset();
  for (int i = 0; i < kLevelCount; ++i) {
    m_downSampleTargets[i].reset();
    m_upSampleTargets[i].reset();
  }
}

}  // namespace pryden
