/*
 * Makes depth-only layers of a scene on demand and caches them for one frame, in one map per side.
 * getDepthPeel answers from the cache or goes through createPeel, which either draws the opaque
 * objects with renderPeel or shrinks the next finer level with downsamplePeelFromHiRes. Both
 * routes can call getDepthPeel again for the layer they depend on, so one request may fill several
 * entries. initialize has to run before layers can be drawn; beginFrame seeds the G-buffer depth
 * and endFrame empties both maps.
 */
#include "renderer/passes/DepthPeelGenerator.h"

#include <algorithm>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec3.hpp>

#include "base/cg/Camera.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderMutator.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/passes/IDebugBufferRegistry.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "renderer/targets/RenderTargetFormats.h"

namespace pryden {

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

// Layer and level share a byte each in the key.
constexpr std::int32_t kKeyFieldLimit = 256;

const char* sideName(std::int32_t side) {
  switch (side) {
    case 1:
      return "Front";
    case 2:
      return "Back";
    default:
      return "???";
  }
}

quillo::gl::TextureFormat peelFormat() {
  return quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false,
                                   false};
}

const Texture* textureOf(const std::shared_ptr<RenderBufferHandle>& handle) {
  return handle ? handle->getTexture() : nullptr;
}

}  // namespace

// The fields take separate bytes: mode 1, layer 2, level 3 gives 65536 + 512 + 3 = 66051. The side
// is left out because each side has its own map, so keys compare within one side only.
std::int32_t depthPeelKey(const DepthPeelRequest& request) {
  return (((request.mode << 8) | request.layer) << 8) | request.level;
}

DepthPeelGenerator::DepthPeelGenerator() : DepthPeelGenerator(*RenderBufferPool::instance()) {}

DepthPeelGenerator::DepthPeelGenerator(RenderBufferPool& pool)
    : m_peelTarget("depthPeel", pool), m_downSampleTarget("downSampleBuffer", pool) {}

DepthPeelGenerator::~DepthPeelGenerator() { cleanup(); }

void DepthPeelGenerator::initialize(IDepthPeelHost& host, int width, int height) {
  m_host = &host;
  m_width = width;
  m_height = height;
  if (!m_peelTarget.initializeDepthOnly(width, height, peelFormat()) ||
      !m_downSampleTarget.initializeDepthOnly(width, height, peelFormat())) {
    LOG(WARNING) << "[DepthPeel] cannot set up the depth targets of " << width << " x " << height;
  }
  // The mutator holds raw pointers to the shaders, so it goes before the assignments below destroy
  // those of an earlier call.
  m_reverseZMutator.reset();
  m_peelShader = Shader::createFromFiles("Depth Peel", "data/PolygonObject/gbuffer.vs", "data/depthPeel.fs",
                                         {{"DISABLE_TESSELLATION", "1"}}, {});
  m_tessellatedPeelShader = Shader::create(
      "Depth Peel",
      quillo::gl::ShaderFiles{"data/PolygonObject/gbuffer.vs", "data/depthPeel.fs", "", "data/PolygonObject/gbuffer.cs",
                              "data/PolygonObject/gbuffer.es", ""},
      {}, {});
  m_downSampleShader = Shader::createFromFiles("Down-Sample Depth", "data/fullscreen.vs", "data/downSampleDepth.fs", {}, {});
  m_reverseZMutator = std::make_unique<ReverseZShaderMutator>(
      std::vector<Shader*>{m_peelShader.get(), m_tessellatedPeelShader.get(), m_downSampleShader.get()});
  compileShaders();
  m_pointSampler = host.getSamplerCache().getSampler(samplers::clampToEdgeNearestPointSampler());
}

void DepthPeelGenerator::compileShaders() {
  for (Shader* shader : {m_peelShader.get(), m_tessellatedPeelShader.get(), m_downSampleShader.get()}) {
    if (shader != nullptr && !rebuildShader(shader)) {
      LOG(WARNING) << "[DepthPeel] shader \"" << shader->getName() << "\" did not build";
    }
  }
}

void DepthPeelGenerator::reloadShaders(bool reverseZ) {
  if (m_reverseZMutator) {
    m_reverseZMutator->setEnabled(reverseZ);
  }
  compileShaders();
}

// Stores the size of level 0, from which levelSize derives the others. The down-sample target is
// sized in downsamplePeelFromHiRes before each use instead.
void DepthPeelGenerator::resize(int width, int height) {
  m_width = width;
  m_height = height;
  (void)m_peelTarget.resize(width, height, 1);
}

void DepthPeelGenerator::cleanup() {
  m_reverseZMutator.reset();
  m_peelShader.reset();
  m_tessellatedPeelShader.reset();
  m_downSampleShader.reset();
}

void DepthPeelGenerator::beginFrame(std::shared_ptr<RenderBufferHandle> gbufferDepth) {
  m_frontLayers.clear();
  m_backLayers.clear();
  if (gbufferDepth) {
    // The key is 65536, where getDepthPeel also finds the depth for other modes. Without a handle,
    // a mode 1 request for this layer renders it.
    m_frontLayers[depthPeelKey(DepthPeelRequest{1, 0, 0, 1})] = std::move(gbufferDepth);
  }
}

std::pair<int, int> DepthPeelGenerator::levelSize(std::int32_t level) const {
  // Shifting an int by its full width or more is undefined, hence the cap. For 1920 x 1080, level
  // 3 gives 240 x 135; level 11 shifts both sides to 0, which the lower bound raises to 1 x 1.
  const int shift = std::clamp(level, 0, 30);
  return {std::max(1, m_width >> shift), std::max(1, m_height >> shift)};
}

std::vector<std::int32_t> DepthPeelGenerator::getLayerKeys(std::int32_t side) const {
  const LayerMap& layers = side == 2 ? m_backLayers : m_frontLayers;
  std::vector<std::int32_t> keys;
  for (const auto& [key, handle] : layers) {
    keys.push_back(key);
  }
  return keys;
}

// A miss creates the layer and stores it. A failure is not stored, so the next request for that
// layer tries again. The returned pointer is borrowed from the cached handle.
const Texture* DepthPeelGenerator::getDepthPeel(IDepthPeelScene& scene, const quillo::cg::Camera& camera,
                                                const DepthPeelRequest& request) {
  // Negative fields do not exist; fields of 256 and more would alias another layer's key.
  if (request.layer < 0 || request.level < 0 || request.layer >= kKeyFieldLimit || request.level >= kKeyFieldLimit ||
      request.mode < 0 || request.mode >= kKeyFieldLimit) {
    return nullptr;
  }
  LayerMap& layers = layersOf(request.side);
  std::int32_t key = depthPeelKey(request);
  if (auto found = layers.find(key); found != layers.end()) {
    return textureOf(found->second);
  }
  // Layer 0 is filed under mode 1 at each level, on both sides. A mode 2 request for layer 0,
  // level 1 starts with key 131073, is looked up again as 65537, and is stored there if it has to
  // be made.
  if (request.layer == 0) {
    // Front layer 0 at level 0 is the G-buffer depth whatever mode asks for it.
    key = depthPeelKey(DepthPeelRequest{request.side, request.layer, request.level, 1});
    if (auto found = layers.find(key); found != layers.end()) {
      return textureOf(found->second);
    }
  }
  auto handle = createPeel(scene, camera, request);
  if (!handle) {
    return nullptr;
  }
  const Texture* texture = handle->getTexture();
  layers[key] = std::move(handle);
  return texture;
}

std::shared_ptr<RenderBufferHandle> DepthPeelGenerator::createPeel(IDepthPeelScene& scene,
                                                                   const quillo::cg::Camera& camera,
                                                                   const DepthPeelRequest& request) {
  quillo::gl::DebugGroup group("DepthPeel[" + std::to_string(request.layer) + "]::" + sideName(request.side));
  if (request.mode == 2) {
    return downsamplePeelFromHiRes(scene, camera, request);
  }
  const Texture* previous = nullptr;
  // The recursion keeps side, level and mode, so layer 2 on an empty cache makes layers 0 and 1 as
  // well. It ends before renderPeel binds m_peelTarget, which the inner layers draw through too.
  if (request.layer > 0) {
    previous = getDepthPeel(scene, camera,
                            DepthPeelRequest{request.side, request.layer - 1, request.level, request.mode});
    if (previous == nullptr) {
      // Without the layer in front, this one would repeat the nearest surface.
      return {};
    }
  }
  return renderPeel(scene, camera, request, previous);
}

std::shared_ptr<RenderBufferHandle> DepthPeelGenerator::renderPeel(IDepthPeelScene& scene,
                                                                   const quillo::cg::Camera& camera,
                                                                   const DepthPeelRequest& request,
                                                                   const Texture* previous) {
  if (m_peelShader == nullptr || m_host == nullptr) {
    LOG(WARNING) << "[DepthPeel] the generator is not initialised";
    return {};
  }
  // Plain names, not a structured binding: clang before 16 cannot capture bindings in the lambda.
  const auto size = levelSize(request.level);
  const int width = size.first;
  const int height = size.second;
  const GLenum culledFaces = request.side == 1 ? GL_BACK : GL_FRONT;
  (void)m_peelTarget.resize(width, height, 1);
  m_peelTarget.bind();

  // The host switches the camera's depth convention around this callback, so the matrices and
  // isReverseDepth have to be read inside it.
  m_host->withReverseZ(camera, [&] {
    RenderStateScope states;
    RenderState peel = states.base().drawingDepth(width, height, culledFaces);
    // The clear value is the farthest depth and the test keeps the nearer fragment, so both flip
    // together: reversed depth clears to 0 and keeps greater values, normal depth clears to 1 and
    // keeps smaller ones.
    peel.depthClearValue = camera.isReverseDepth() ? 0.0 : 1.0;
    peel.depthFunction = camera.isReverseDepth() ? GL_GREATER : GL_LESS;
    states.use(peel);
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::mat4 view = camera.getViewMatrix();
    // A camera that has not moved yet has no previous view.
    const glm::mat4 previousView = camera.getPreviousViewMatrix() == glm::mat4(1.0f) ? view : camera.getPreviousViewMatrix();
    // The flag is set for each object, while the previous layer is bound only when there is one;
    // layer 0 has nothing to compare against.
    const auto setUniforms = [&](Shader& shader) {
      shader.setUniform("uHasPrevDepthPeel", static_cast<GLint>(previous != nullptr));
      if (previous != nullptr) {
        shader.setTexture2D("uPrevDepthPeel", previous, 0, m_pointSampler);
      }
      shader.setUniform("uViewMatrix", view);
      shader.setUniform("uPrevViewMatrix", previousView);
      shader.setUniform("uProjectionMatrix", camera.getProjectionMatrix());
      shader.setUniform("uRenderProjectionMatrix", camera.getRenderProjectionMatrix());
      // The last column of the inverse view matrix is the camera position: a view translating by
      // (0, 0, -5) puts the eye at (0, 0, 5).
      shader.setUniform("uEyePositionWorld", glm::vec3(glm::inverse(view)[3]));
    };
    Shader* tessellated = m_tessellatedPeelShader && m_tessellatedPeelShader->isReady() ? m_tessellatedPeelShader.get()
                                                                                          : nullptr;
    scene.renderOpaqueObjects(*m_peelShader, tessellated, setUniforms);
  });

  auto handle = m_peelTarget.getDepthBuffer();
  m_peelTarget.unbind();
  return handle;
}

// For front layer 0, level 2 asks for level 1, which asks for level 0 and finds the G-buffer depth
// if beginFrame stored one. An uncached level 0 asks for level -1, which getDepthPeel refuses, so
// that chain ends with a warning and an empty handle.
std::shared_ptr<RenderBufferHandle> DepthPeelGenerator::downsamplePeelFromHiRes(IDepthPeelScene& scene,
                                                                               const quillo::cg::Camera& camera,
                                                                               const DepthPeelRequest& request) {
  const auto [width, height] = levelSize(request.level);
  // Fetched before the target is resized and bound, because a missing finer level is drawn through
  // the same m_downSampleTarget. The cache keeps the source's handle during the draw.
  const Texture* source =
      getDepthPeel(scene, camera, DepthPeelRequest{request.side, request.layer, request.level - 1, request.mode});
  if (source == nullptr) {
    LOG(WARNING) << "Requested down-sampled depth-peel for layer " << request.layer << " of size " << width << "x"
                 << height << " but high-res depth-texture is not available for down-sampling";
    return {};
  }
  (void)m_downSampleTarget.resize(width, height, 1);
  m_downSampleTarget.bind();
  RenderStateScope states;
  RenderState downSample = states.base();
  downSample.viewport = {0, 0, width, height};
  // The clear needs this as much as the quad does: glClear leaves depth untouched while the depth
  // mask is off.
  downSample.isDepthWrite = true;
  // Depth writes need the depth test on; GL_ALWAYS lets every fragment's depth through.
  downSample.isDepthTest = m_downSampleShader != nullptr;
  downSample.depthFunction = m_downSampleShader != nullptr ? GL_ALWAYS : downSample.depthFunction;
  states.use(downSample);
  glUseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (m_downSampleShader != nullptr) {
    m_downSampleShader->use();
    m_downSampleShader->setTexture2D("uSourceDepth", source, 0, m_pointSampler);
    FullscreenQuad::instance().render();
  }
  auto handle = m_downSampleTarget.getDepthBuffer();
  m_downSampleTarget.unbind();
  return handle;
}

void DepthPeelGenerator::endFrame() {
  // The G-buffer entry counts as a layer. Frames that end with the same counts skip the
  // registration.
  if (m_frontLayers.size() != m_registeredFrontCount || m_backLayers.size() != m_registeredBackCount) {
    // The registration reads the counts: remember them first.
    m_registeredFrontCount = m_frontLayers.size();
    m_registeredBackCount = m_backLayers.size();
    if (m_host != nullptr) {
      m_host->registerDebugBuffers();
    }
  }
  m_frontLayers.clear();
  m_backLayers.clear();
}

// Each entry captures an index and looks the layer up when called, because the cached textures
// last one frame only. An index past the map's end, as after endFrame, gives null. The entries
// also capture this, so they must not be called once the generator is gone.
void DepthPeelGenerator::registerDebugBuffers(IDebugBufferRegistry& registry) {
  const auto nth = [](const LayerMap& layers, std::size_t index) -> const Texture* {
    if (index >= layers.size()) {
      return nullptr;
    }
    // The index is a position in key order, not a layer number: with layer 0 cached at levels 0
    // and 1, index 1 is layer 0 at level 1.
    return textureOf(std::next(layers.begin(), static_cast<std::ptrdiff_t>(index))->second);
  };
  for (std::size_t i = 0; i < m_registeredFrontCount; ++i) {
    registry.addWithSetup("G-Depth-Peel[" + std::to_string(i) + "]::Front",
                          [this, i, nth] { return nth(m_frontLayers, i); });
  }
  for (std::size_t j = 0; j < m_registeredBackCount; ++j) {
    registry.addWithSetup("G-Depth-Peel[" + std::to_string(j) + "]::zBack",
                          [this, j, nth] { return nth(m_backLayers, j); });
  }
}

}  // namespace pryden
