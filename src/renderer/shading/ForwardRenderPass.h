#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/mat4x4.hpp>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
}
namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class BrdfLut;
class BufferedRenderTarget;
class PolygonObject;
class PrydenScene;
class RenderBufferHandle;
class SamplerCache;

// Draws the debug shapes with the line shader for the render and view cameras.
using DebugShapesCallback =
    std::function<void(quillo::gl::Shader&, const quillo::cg::Camera&, const quillo::cg::Camera&)>;

// What one forward draw works with; the shaders are the renderer's ("Forward Shader" and
// "BasicColorShader", the latter may be null), the rest may be empty.
struct ForwardFrame {
  quillo::gl::Shader& forwardShader;
  quillo::gl::Shader* basicColorShader = nullptr;
  BufferedRenderTarget& target;  // "Forward"
  SamplerCache* samplers = nullptr;
  BrdfLut* brdfLut = nullptr;
  std::function<bool(const PolygonObject&)> isVisible;
  DebugShapesCallback renderDebugShapes;
};

// The fast preview path: the whole scene in one pass with one shader, every light from the light
// buffer, no G-buffer, light accumulation or super-sampling, into the "Forward" target. Stateless;
// render thread only.
class ForwardRenderPass {
public:
  // Colour 0 of the target; empty for a missing scene or one without polygon objects.
  [[nodiscard]] static std::shared_ptr<RenderBufferHandle> render(PrydenScene* scene, const quillo::cg::Camera& camera,
                                                                  const quillo::cg::Camera& viewCamera,
                                                                  const ForwardFrame& frame);
  // The camera, settings and light-count uniforms of the forward shader, on the shader in use.
  // The previous view is the current one while the camera has no previous view (identity).
  static void setUniforms(quillo::gl::Shader& shader, const quillo::cg::Camera& camera,
                          const shared::RenderSettings& settings, std::int32_t lightCount);
  // The camera's previous view, or its current one while it has none (identity).
  static glm::mat4 previousView(const quillo::cg::Camera& camera);
};

}  // namespace pryden
