#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "base/cg/BoundingBox.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
}

namespace pryden {

class ILightComponent;
struct CameraDebugSettings;
struct RenderDebugSettings;
class SceneContentMetaData;

// The line primitives the debug shapes are drawn with, with the line shader in use; the GL form
// (makeGlDebugLineDrawer) draws through the wrapper's helper. Render thread only.
class IDebugLineDrawer {
public:
  virtual ~IDebugLineDrawer() = default;
  // Sets "uColor".
  virtual void setColor(quillo::gl::Shader& shader, const glm::vec4& color) = 0;
  virtual void drawBox(const quillo::cg::BoundingBox& box, const glm::mat4& matrix) = 0;
  // The colour callback runs before each axis: (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0).
  virtual void drawAxes(const glm::mat4& matrix, float length,
                        const std::function<void(const glm::vec4&)>& setColor) = 0;
  virtual void drawDirectedLine(const glm::vec3& start, const glm::vec3& end) = 0;
  virtual void drawFrustum(const quillo::cg::Camera& camera, const std::vector<float>& depths) = 0;
  virtual void setDepthTest(bool isEnabled) = 0;
};

std::unique_ptr<IDebugLineDrawer> makeGlDebugLineDrawer();

// One polygon object as the bounding-box view draws it.
struct DebugObject {
  quillo::cg::BoundingBox bounds;
  std::vector<glm::mat4> instances;
};

// One volume record: its type (2: a box of its size around its origin), size and matrix.
struct DebugVolume {
  std::int32_t type = 0;
  glm::vec3 size{0.0f};
  glm::mat4 matrix{1.0f};
};

// What the debug shapes read of the render scene. Render thread only.
class IDebugShapeScene {
public:
  virtual ~IDebugShapeScene() = default;
  virtual std::vector<DebugObject> getObjects() const = 0;
  virtual std::vector<DebugVolume> getVolumes() const = 0;
  // In the scene's light order; owned by the scene.
  virtual std::vector<ILightComponent*> getLights() const = 0;
  virtual quillo::cg::BoundingBox getPolygonBounds() const = 0;
  virtual quillo::cg::BoundingBox getSceneBounds() const = 0;
  virtual bool needsDefaultLight() const = 0;
  // The scene camera's "FocusDistance".
  virtual float getFocusDistance() const = 0;
  // Draws the opaque and then the transparent draw list with the shader and no per-shader
  // callbacks (the wireframe and normals view).
  virtual void renderAllObjects(quillo::gl::Shader& shader) = 0;
};

// The camera the debug shapes are drawn for.
struct DebugCameraInfo {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 renderProjection{1.0f};
  glm::vec3 eyePosition{0.0f};
};

// The developer's line overlays: bounding boxes of objects, volumes, the camera and the scene,
// light markers with their models' shapes, and a coordinate system at the origin. Every call reads
// the switches it is given afresh; the depth test is left on. Render thread only.
class DebugVisualisation {
public:
  DebugVisualisation(const RenderDebugSettings& render, const CameraDebugSettings& camera,
                     const SceneContentMetaData& content, IDebugLineDrawer& drawer)
      : m_render(render), m_camera(camera), m_content(content), m_drawer(drawer) {}

  // Nothing without a scene; else boxes, lights (with the default light, see renderDebugLights),
  // the coordinate system and then `extraShapes` (the clustered shading pass's debug shapes).
  void renderDebugShapes(const IDebugShapeScene* scene, quillo::gl::Shader& shader, const DebugCameraInfo& info,
                         const quillo::cg::Camera& camera, const std::function<void()>& extraShapes = nullptr,
                         const ILightComponent* defaultLight = nullptr);
  void renderDebugBoundingBoxes(const IDebugShapeScene& scene, quillo::gl::Shader& shader, const DebugCameraInfo& info,
                                const quillo::cg::Camera& camera);
  // `defaultLight` is the deferred light pass's, drawn when the scene has no lights and needs it.
  void renderDebugLights(const IDebugShapeScene& scene, quillo::gl::Shader& shader, const DebugCameraInfo& info,
                         const ILightComponent* defaultLight = nullptr);
  void renderDebugCoordinateSystem(quillo::gl::Shader& shader, const DebugCameraInfo& info);
  // The wireframe and normals view with "NormalDebugShader"; only when one of its five switches is
  // set. Sets the depth test by the cull switch and leaves it so.
  void renderDebugWireframeNormals(IDebugShapeScene& scene, quillo::gl::Shader& normalShader,
                                   const DebugCameraInfo& info);

private:
  void beginLines(quillo::gl::Shader& shader, const DebugCameraInfo& info);

  const RenderDebugSettings& m_render;
  const CameraDebugSettings& m_camera;
  const SceneContentMetaData& m_content;
  IDebugLineDrawer& m_drawer;
};

}  // namespace pryden
