/*
 * Draws the developer's overlays for a render scene: boxes, axes, camera frustum, light markers
 * and the wireframe and normals view. The line passes check their switches, set up the line shader
 * for the given view and send their primitives through the drawer interface, which the GL drawer
 * here forwards to the helper. The current colour is a uniform that passes share, so each shape
 * sets it before drawing, and axes overwrite it. Selection is by index, so the scene's object and
 * light order must match the one the selection settings use.
 */
#include "renderer/shading/DebugVisualisation.h"

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "settings/CameraDebugSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/lights/LightModel.h"

namespace pryden {

namespace {

const glm::vec4 kWhite(1.0f);
const glm::vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 kCyan(0.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 kBlue(0.0f, 0.0f, 1.0f, 1.0f);
// How far along its forward axis a light's marker line reaches.
constexpr float kMarkerLength = 15.0f;

// Holds no state of its own: colour lives in the shader's uniform and depth testing in the current
// render state, so callers must have the line shader in use before drawing.
class GlDebugLineDrawer final : public IDebugLineDrawer {
public:
  void setColor(quillo::gl::Shader& shader, const glm::vec4& color) override { shader.setUniform("uColor", color); }
  void drawBox(const quillo::cg::BoundingBox& box, const glm::mat4& matrix) override {
    quillo::gl::Helper::drawBox(box, matrix);
  }
  void drawAxes(const glm::mat4& matrix, float length,
                const std::function<void(const glm::vec4&)>& setColor) override {
    quillo::gl::Helper::drawAxes(matrix, length, setColor);
  }
  void drawDirectedLine(const glm::vec3& start, const glm::vec3& end) override {
    quillo::gl::Helper::drawArrow(start, end);
  }
  void drawFrustum(const quillo::cg::Camera& camera, const std::vector<float>& depths) override {
    quillo::gl::Helper::drawCameraFrustum(camera, depths);
  }
  void setDepthTest(bool isEnabled) override {
    // Changes one flag on a copy of the current state, so the other render state settings carry
    // over.
    RenderState state = currentRenderState();
    state.isDepthTest = isEnabled;
    useRenderState(state);
  }
};

// A light counts as marked only when it is enabled, visible and contributes something: diffuse,
// specular or volumetric light. One with all three contributions off gets no marker.
bool isMarked(const ILightComponent& component) {
  const shared::Light& light = component.getLight();
  return light.enabled && component.isVisible() &&
         (light.source.diffuseEnabled || light.source.specularEnabled || light.volumetrics.castVolumetricLight);
}

}  // namespace

std::unique_ptr<IDebugLineDrawer> makeGlDebugLineDrawer() { return std::make_unique<GlDebugLineDrawer>(); }

// Each line pass calls this for itself, because any pass before it may have returned early without
// binding the shader. The identity model matrix lets points be given directly in world space.
void DebugVisualisation::beginLines(quillo::gl::Shader& shader, const DebugCameraInfo& info) {
  shader.use();
  shader.setUniform("uModelMatrix", glm::mat4(1.0f));
  shader.setUniform("uViewMatrix", info.view);
  shader.setUniform("uProjectionMatrix", info.projection);
}

// A null scene also skips the extra shapes, but with a scene they run even when every switch here
// is off.
void DebugVisualisation::renderDebugShapes(const IDebugShapeScene* scene, quillo::gl::Shader& shader,
                                           const DebugCameraInfo& info, const quillo::cg::Camera& camera,
                                           const std::function<void()>& extraShapes,
                                           const ILightComponent* defaultLight) {
  if (scene == nullptr) {
    return;
  }
  renderDebugBoundingBoxes(*scene, shader, info, camera);
  renderDebugLights(*scene, shader, info, defaultLight);
  renderDebugCoordinateSystem(shader, info);
  if (extraShapes) {
    // The shapes draw with the shader as they find it: its matrices are this view's whether or
    // not anything above was drawn.
    beginLines(shader, info);
    extraShapes();
  }
}

void DebugVisualisation::renderDebugBoundingBoxes(const IDebugShapeScene& scene, quillo::gl::Shader& shader,
                                                  const DebugCameraInfo& info, const quillo::cg::Camera& camera) {
  const RenderDebugSettings& s = m_render;
  // Leaves before the debug group is opened, the shader is bound or the scene is queried. A new
  // overlay in this method must add its switch here too, or it shows only when another one is on.
  const bool isAnythingAsked = s.showAabb || s.showObjectOrigins || s.drawDebugVolumeObjects ||
                               m_camera.drawCameraFrustum || s.showPolySceneAabb || s.showSceneAabb;
  if (!isAnythingAsked) {
    return;
  }
  quillo::gl::DebugGroup group("Render Debug Bounding Boxes");
  beginLines(shader, info);
  const auto setAxisColor = [&](const glm::vec4& color) { m_drawer.setColor(shader, color); };
  if (s.showAabb || s.showObjectOrigins) {
    const std::vector<DebugObject> objects = scene.getObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // The signed comparison means that a negative selection matches no object. With
      // debugOnlySelected set, nothing is then drawn for objects.
      const bool isSelected = static_cast<std::int64_t>(i) == m_content.selectedMesh;
      if (!isSelected && s.debugOnlySelected) {
        continue;
      }
      // Set anew for each object, and the box is drawn before the axes, because the axis callback
      // leaves the last axis colour in the uniform.
      m_drawer.setColor(shader, isSelected ? kRed : kWhite);
      if (s.showAabb) {
        m_drawer.drawBox(objects[i].bounds, glm::mat4(1.0f));
      }
      if (s.showObjectOrigins) {
        // Without the depth test the origins show through the geometry around them. It is switched
        // back on afterwards, not restored to an earlier value.
        m_drawer.setDepthTest(false);
        for (const glm::mat4& instance : objects[i].instances) {
          m_drawer.drawAxes(instance, s.objectOriginSize, setAxisColor);
        }
        m_drawer.setDepthTest(true);
      }
    }
  }
  if (s.drawDebugVolumeObjects) {
    m_drawer.setColor(shader, kCyan);
    for (const DebugVolume& volume : scene.getVolumes()) {
      if (volume.type == 2) {
        // The box is centred on the volume's own origin and placed by its matrix: a size of (2, 4,
        // 6) spans (-1, -2, -3) to (1, 2, 3) before the transform.
        m_drawer.drawBox(quillo::cg::BoundingBox(-0.5f * volume.size, 0.5f * volume.size), volume.matrix);
      }
    }
  }
  if (m_camera.drawCameraFrustum) {
    m_drawer.setColor(shader, kWhite);
    if (camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic) {
      // The orthographic volume is in view space, so the inverse view matrix carries it into the
      // world.
      m_drawer.drawBox(camera.getOrthographicVolume(), glm::inverse(camera.getViewMatrix()));
    } else {
      // The focus distance is the only depth passed along with the frustum.
      m_drawer.drawFrustum(camera, {scene.getFocusDistance()});
    }
    m_drawer.drawAxes(camera.getTransform(), s.objectOriginSize, setAxisColor);
  }
  if (s.showPolySceneAabb) {
    m_drawer.setColor(shader, kBlue);
    m_drawer.drawBox(scene.getPolygonBounds(), glm::mat4(1.0f));
  }
  if (s.showSceneAabb) {
    m_drawer.setColor(shader, kGreen);
    m_drawer.drawBox(scene.getSceneBounds(), glm::mat4(1.0f));
  }
}

void DebugVisualisation::renderDebugLights(const IDebugShapeScene& scene, quillo::gl::Shader& shader,
                                           const DebugCameraInfo& info, const ILightComponent* defaultLight) {
  if (!m_render.drawLightMarkers) {
    return;
  }
  quillo::gl::DebugGroup group("Render Debug Lights");
  beginLines(shader, info);
  const auto setAxisColor = [&](const glm::vec4& color) { m_drawer.setColor(shader, color); };
  // The line runs from the light's position to a point on its local negative z axis. An unrotated,
  // unscaled light at (1, 2, 3) gets a line to (1, 2, -12). Scale in the world matrix stretches
  // the line too.
  const auto drawMarker = [&](const ILightComponent& light) {
    const glm::mat4& world = light.getWorldMatrix();
    m_drawer.drawDirectedLine(glm::vec3(world[3]), glm::vec3(world * glm::vec4(0.0f, 0.0f, -kMarkerLength, 1.0f)));
  };
  const std::vector<ILightComponent*> lights = scene.getLights();
  for (std::size_t i = 0; i < lights.size(); ++i) {
    ILightComponent* light = lights[i];
    // Skipped lights still count in the index, so the comparison with the selected light below
    // stays in step with the scene's order.
    if (light == nullptr || !isMarked(*light)) {
      continue;
    }
    m_drawer.setColor(shader, static_cast<std::int64_t>(i) == m_content.selectedLight ? kYellow : kWhite);
    drawMarker(*light);
    // The model's shapes are drawn while the marker colour is still set; the axes follow because
    // they replace it. A light without a model gets only its line.
    if (LightModel* model = light->getLightModel(); model != nullptr) {
      model->renderDebugShapes(*light, shader);
      m_drawer.drawAxes(light->getWorldMatrix(), m_render.lightAxisSize, setAxisColor);
    }
  }
  // Depends on the list being empty, not on whether a marker was drawn: a scene whose lights are
  // all disabled shows no default marker. The default light is not put through isMarked.
  if (lights.empty() && scene.needsDefaultLight() && defaultLight != nullptr) {
    m_drawer.setColor(shader, kWhite);
    drawMarker(*defaultLight);
  }
}

void DebugVisualisation::renderDebugCoordinateSystem(quillo::gl::Shader& shader, const DebugCameraInfo& info) {
  if (!m_render.showOrigin) {
    return;
  }
  quillo::gl::DebugGroup group("Render Debug Coordinate System");
  beginLines(shader, info);
  // The origin axes stay visible through geometry, and the depth test is turned on again after
  // them.
  m_drawer.setDepthTest(false);
  m_drawer.drawAxes(glm::mat4(1.0f), m_render.originSize,
                    [&](const glm::vec4& color) { m_drawer.setColor(shader, color); });
  m_drawer.setDepthTest(true);
}

// Uses its own shader instead of the line shader, so beginLines is not involved and all matrices
// are set here.
void DebugVisualisation::renderDebugWireframeNormals(IDebugShapeScene& scene, quillo::gl::Shader& normalShader,
                                                     const DebugCameraInfo& info) {
  const RenderDebugSettings& s = m_render;
  if (!(s.showWireframe || s.showVertexNormals || s.showTangents || s.showBitangents || s.showFaceNormals)) {
    return;
  }
  quillo::gl::DebugGroup group("Render Debug Wireframe/Normals");
  // One switch drives both this depth test and the shader's back-face culling, so turning it off
  // shows hidden surfaces as well. A later pass that needs depth testing must set it itself.
  m_drawer.setDepthTest(s.cullDebugBackfaces);
  normalShader.use();
  normalShader.setUniform("uShowWireframe", s.showWireframe ? 1 : 0);
  normalShader.setUniform("uShowVertexNormals", s.showVertexNormals ? 1 : 0);
  normalShader.setUniform("uShowTangent", s.showTangents ? 1 : 0);
  normalShader.setUniform("uShowBitangent", s.showBitangents ? 1 : 0);
  normalShader.setUniform("uShowFaceNormals", s.showFaceNormals ? 1 : 0);
  normalShader.setUniform("uNormalLength", s.debugNormalLength);
  normalShader.setUniform("uCullBackfaces", s.cullDebugBackfaces ? 1 : 0);
  normalShader.setUniform("uDrawOffset", s.debugDrawOffset);
  normalShader.setUniform("uViewMatrix", info.view);
  normalShader.setUniform("uProjectionMatrix", info.projection);
  normalShader.setUniform("uRenderProjectionMatrix", info.renderProjection);
  normalShader.setUniform("uEyePositionWorld", info.eyePosition);
  // The shader must be in use with all its uniforms set by now, since the scene draws its lists
  // without per-shader callbacks that could fill in any of them.
  scene.renderAllObjects(normalShader);
}

}  // namespace pryden
