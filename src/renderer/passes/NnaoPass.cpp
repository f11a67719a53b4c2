/*
 * Loads four filter images as textures and draws a full-screen quad with them to fill the ambient
 * occlusion target. initialize has to come before render: it sets up the shader and runs
 * loadFilters, which takes the images through lookup, layout check, trial decoding and texture
 * creation. The outcome is kept in a flag that render branches on. Without filters or shader,
 * render clears the target to white, so its readers still find defined contents.
 */
#include "renderer/passes/NnaoPass.h"

#include "base/cg/Image.h"
#include "gl/DebugGroup.h"
#include "gl/FormatHelper.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/passes/AmbientOcclusionFrame.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/passes/NnaoNetwork.h"
#include "renderer/passes/detail/AoPassSupport.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using ao_detail::beginTarget;
using ao_detail::defaultRenderSettings;

namespace {

constexpr const char* kTag = "NNAO";

// The channel order counts because byte j of a texel belongs to hidden unit j, and the last row
// holds floats split over the channels; swapped red and blue would corrupt both.
bool hasFilterLayout(const quillo::cg::Image& image) {
  return image.width == NnaoNetwork::kImageWidth && image.height == NnaoNetwork::kImageHeight &&
         image.channelCount == 4 && image.bitsPerPixel == 32 && image.imageDataType == quillo::cg::ImageDataType::Int8 &&
         !image.isRgbInversed && image.hasData() && image.dataSize() == image.expectedDataSize();
}

}  // namespace

// Dereferences the shared pool, which therefore must exist before this constructor runs.
NNAO_Pass::NNAO_Pass(IRenderResultProducer& gbuffer)
    : NNAO_Pass(gbuffer, *RenderBufferPool::instance(), ImageResourceManager::getInstance(),
                {kFilterNames[0], kFilterNames[1], kFilterNames[2], kFilterNames[3]}) {}

// Loads nothing yet. The image manager is kept by reference and must outlive the pass; the names
// are copied.
NNAO_Pass::NNAO_Pass(IRenderResultProducer& gbuffer, RenderBufferPool& pool, ImageResourceManager& images,
                     const std::array<std::string, 4>& filterNames)
    : SinglePassAmbientOcclusionPass(gbuffer, pool, kTag), m_images(images), m_filterNames(filterNames) {}

NNAO_Pass::~NNAO_Pass() {
  for (auto& filter : m_filters) {
    filter.reset();
  }
}

// May be called again: the filters are then fetched anew, and clearing the warning flag lets a
// renewed failure be logged once more.
void NNAO_Pass::initialize(unsigned width, unsigned height, SamplerCache& samplerCache) {
  initializeSinglePass(width, height, samplerCache, "NNAO Shader", "data/Passes/SSAO/nnao.fs");
  m_isAvailable = loadFilters();
  m_hasWarnedUnavailable = false;
}

// Checks all four images before making the first texture. A false result is what keeps render from
// using the filter handles.
bool NNAO_Pass::loadFilters() {
  std::array<std::shared_ptr<quillo::cg::Image>, 4> images;
  for (std::size_t i = 0; i < images.size(); ++i) {
    m_filters[i].reset();
    const std::string& name = m_filterNames[i];
    // An image uploaded under the name wins; otherwise the file of the data folder, which then
    // stays in the cache for the next pass.
    images[i] = m_images.getImage(name);
    if (!images[i]) {
      images[i] = m_images.loadImage(name, false);
      if (images[i]) {
        (void)m_images.addImage(images[i]);
      }
    }
    if (!images[i]) {
      LOG(WARNING) << "[" << kTag << "] filter image \"" << name
                   << "\" is missing; the neural-network AO is unavailable (regenerate it with tools/nnaotrain)";
      return false;
    }
    if (!hasFilterLayout(*images[i])) {
      LOG(WARNING) << "[" << kTag << "] filter image \"" << name << "\" is " << images[i]->width << " x "
                   << images[i]->height << " with " << images[i]->channelCount << " channels of "
                   << images[i]->bitsPerPixel << " bits, not 31 x 32 RGBA8; the neural-network AO is unavailable";
      return false;
    }
  }
  // These pointers borrow from `images`, whose shared ownership keeps the pixels alive until the
  // function returns.
  std::array<const std::uint8_t*, 4> bytes{};
  std::array<std::size_t, 4> sizes{};
  for (std::size_t i = 0; i < images.size(); ++i) {
    bytes[i] = images[i]->data();
    sizes[i] = static_cast<std::size_t>(images[i]->dataSize());
  }
  std::string error;
  // Only the success counts here and the decoded network is dropped: the shader reads the same
  // bytes from the textures.
  if (!NnaoNetwork::decodeImages(bytes, sizes, error)) {
    LOG(WARNING) << "[" << kTag << "] the filter images do not hold a network (" << error
                 << "); the neural-network AO is unavailable";
    return false;
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Weights, not colours: no sRGB decoding, and texel fetches need no mipmaps.
    quillo::gl::TextureFormat format = quillo::gl::FormatHelper::createTextureFormat(*images[i], false);
    format.generateMipmaps = false;
    // The key uses the image's own name, which is not necessarily the requested one, with the
    // linear profile that matches the format above.
    m_filters[i] = m_images.getTextureHandle(TextureKey(images[i]->name, TextureColorProfile::Linear), images[i], format);
    if (!m_filters[i] || m_filters[i]->getTexture() == nullptr) {
      LOG(WARNING) << "[" << kTag << "] cannot make a texture of filter image \"" << m_filterNames[i]
                   << "\"; the neural-network AO is unavailable";
      // Earlier rounds may already have stored textures; dropping them all leaves no partial set.
      for (auto& filter : m_filters) {
        filter.reset();
      }
      return false;
    }
  }
  return true;
}

void NNAO_Pass::render(const AmbientOcclusionFrame& frame) {
  quillo::gl::DebugGroup group("NNAO");
  const shared::RenderSettings& settings = frame.renderSettings != nullptr ? *frame.renderSettings : defaultRenderSettings();
  RenderStateScope states;
  // Bound before the availability test, so both paths write the same target, and each must unbind
  // it.
  beginTarget(states, m_outputTarget);
  if (!m_isAvailable || m_shader == nullptr) {
    // Without its network the pass occludes nothing rather than blacking the frame out.
    if (!m_hasWarnedUnavailable) {
      LOG(WARNING) << "[" << kTag << "] no filter images; the AO target shows no occlusion";
      m_hasWarnedUnavailable = true;
    }
    // White means open here, while evaluateNnao expresses open as 0.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour is global GL state; left white, it would affect later clears that do not
    // set their own.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_outputTarget.unbind();
    return;
  }
  m_shader->use();
  static constexpr std::array<const char*, 4> kUniforms{"_F0Tex", "_F1Tex", "_F2Tex", "_F3Tex"};
  // Filter i goes to unit 6 + i and must meet the uniform of feature i, since each filter was
  // trained for one feature. The textures need no null check because loadFilters succeeds only
  // with all four.
  for (std::size_t i = 0; i < m_filters.size(); ++i) {
    m_shader->setTexture2D(kUniforms[i], m_filters[i]->getTexture(), static_cast<int>(6 + i), m_pointSampler);
  }
  setSinglePassInputs(frame.camera, settings);
  FullscreenQuad::instance().render();
  m_outputTarget.unbind();
}

// The name equals the one getOutputName() returns; change both together.
void NNAO_Pass::registerDebugBuffers(IDebugBufferRegistry& registry) {
  registry.add("SSAO::NNAO::Occlusion", m_outputTarget, 0, DebugBufferDisplay{});
}

}  // namespace pryden
