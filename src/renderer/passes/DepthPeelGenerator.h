#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "renderer/targets/BufferedRenderTarget.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class IDebugBufferRegistry;
class RenderBufferHandle;
class RenderBufferPool;
class ReverseZShaderMutator;
class SamplerCache;

// One depth layer: which faces, which surface behind the nearest, which resolution and how it is
// made.
struct DepthPeelRequest {
  // 1 front faces ("Front"), 2 back faces ("Back").
  std::int32_t side = 1;
  // 0 the nearest surface, n the n-th surface behind it.
  std::int32_t layer = 0;
  // The layer is floor(width / 2^level) x floor(height / 2^level) of the generator's size.
  std::int32_t level = 0;
  // 2 down-samples the same side and layer one level finer; any other value renders the layer;
  // 1 also marks the G-buffer depth.
  std::int32_t mode = 1;
};

// Cache key of a request, ordering the layers: mode * 65536 + layer * 256 + level. Layers and
// levels of 256 and more would collide with the next field; the generator refuses them.
std::int32_t depthPeelKey(const DepthPeelRequest& request);

// What the generator draws: the scene's opaque objects.
class IDepthPeelScene {
public:
  virtual ~IDepthPeelScene() = default;
  // Draws every opaque object with `plain`, or with `tessellated` for objects with tessellation
  // when it is given; `setUniforms` runs with the program in use before each object is drawn
  // (the scene sets the object's own uniforms after it).
  virtual void renderOpaqueObjects(quillo::gl::Shader& plain, quillo::gl::Shader* tessellated,
                                   const std::function<void(quillo::gl::Shader&)>& setUniforms) = 0;
};

// What the generator needs of the renderer, which implements it.
class IDepthPeelHost {
public:
  virtual ~IDepthPeelHost() = default;
  virtual SamplerCache& getSamplerCache() = 0;
  // Runs the drawing with the camera switched to the renderer's depth convention.
  virtual void withReverseZ(const quillo::cg::Camera& camera, const std::function<void()>& draw) = 0;
  // Registers every debug buffer again (which calls the generator's registerDebugBuffers).
  virtual void registerDebugBuffers() = 0;
};

// The layers a pass reads for one frame's camera (the renderer hands its generator bound to the
// frame's scene).
class IDepthPeelSource {
public:
  virtual ~IDepthPeelSource() = default;
  // The layer's depth texture, valid until the frame ends; null when it cannot be made.
  virtual const quillo::gl::Texture* getDepthPeel(const quillo::cg::Camera& camera, const DepthPeelRequest& request) = 0;
};

// Depth layers behind the nearest surface, made when a pass first asks for them and kept for the
// rest of the frame. Front layer 0 at level 0 is the G-buffer depth itself (no drawing); front
// layer n keeps the nearest front face behind layer n - 1, back layers the same for back faces;
// coarser levels are down-sampled from the next finer one. Textures come from the render-buffer
// pool and go back when the frame's layers are dropped. Render thread only.
class DepthPeelGenerator {
public:
  DepthPeelGenerator();
  explicit DepthPeelGenerator(RenderBufferPool& pool);
  ~DepthPeelGenerator();
  DepthPeelGenerator(const DepthPeelGenerator&) = delete;
  DepthPeelGenerator& operator=(const DepthPeelGenerator&) = delete;

  void initialize(IDepthPeelHost& host, int width, int height);
  void reloadShaders(bool reverseZ);
  void resize(int width, int height);
  void cleanup();

  // Drops every layer; a present handle becomes front layer 0 at level 0 (mode 1).
  void beginFrame(std::shared_ptr<RenderBufferHandle> gbufferDepth);
  // The layer's depth texture (valid until the next beginFrame or endFrame), made when missing;
  // null for negative or too large layers and levels, and when a down-sample has no source.
  const quillo::gl::Texture* getDepthPeel(IDepthPeelScene& scene, const quillo::cg::Camera& camera,
                                          const DepthPeelRequest& request);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> downsamplePeelFromHiRes(IDepthPeelScene& scene,
                                                                           const quillo::cg::Camera& camera,
                                                                           const DepthPeelRequest& request);
  // Re-registers the debug buffers when the layer counts changed since the last registration,
  // then drops every layer.
  void endFrame();
  void registerDebugBuffers(IDebugBufferRegistry& registry);

  std::size_t getFrontLayerCount() const { return m_frontLayers.size(); }
  std::size_t getBackLayerCount() const { return m_backLayers.size(); }
  // Keys of the cached layers of a side (1 front, 2 back) in order.
  std::vector<std::int32_t> getLayerKeys(std::int32_t side) const;
  const quillo::gl::Shader* getPeelShader() const { return m_peelShader.get(); }
  const quillo::gl::Shader* getTessellatedPeelShader() const { return m_tessellatedPeelShader.get(); }
  const quillo::gl::Shader* getDownSampleShader() const { return m_downSampleShader.get(); }
  // Size of a level of the generator's layers.
  std::pair<int, int> levelSize(std::int32_t level) const;

private:
  using LayerMap = std::map<std::int32_t, std::shared_ptr<RenderBufferHandle>>;

  LayerMap& layersOf(std::int32_t side) { return side == 2 ? m_backLayers : m_frontLayers; }
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> createPeel(IDepthPeelScene& scene, const quillo::cg::Camera& camera,
                                                               const DepthPeelRequest& request);
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> renderPeel(IDepthPeelScene& scene, const quillo::cg::Camera& camera,
                                                               const DepthPeelRequest& request,
                                                               const quillo::gl::Texture* previous);
  void compileShaders();

  IDepthPeelHost* m_host = nullptr;
  BufferedRenderTarget m_peelTarget;
  BufferedRenderTarget m_downSampleTarget;
  LayerMap m_frontLayers;
  LayerMap m_backLayers;
  std::unique_ptr<quillo::gl::Shader> m_peelShader;
  std::unique_ptr<quillo::gl::Shader> m_tessellatedPeelShader;
  std::unique_ptr<quillo::gl::Shader> m_downSampleShader;
  const quillo::gl::SamplerState* m_pointSampler = nullptr;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::size_t m_registeredFrontCount = 0;
  std::size_t m_registeredBackCount = 0;
  int m_width = 0;
  int m_height = 0;
};

// The generator bound to one frame's scene, as the passes read it.
class DepthPeelFrameSource : public IDepthPeelSource {
public:
  DepthPeelFrameSource(DepthPeelGenerator& generator, IDepthPeelScene& scene) : m_generator(generator), m_scene(scene) {}
  const quillo::gl::Texture* getDepthPeel(const quillo::cg::Camera& camera, const DepthPeelRequest& request) override {
    return m_generator.getDepthPeel(m_scene, camera, request);
  }

private:
  DepthPeelGenerator& m_generator;
  IDepthPeelScene& m_scene;
};

}  // namespace pryden
