#include "renderer/shading/DebugVisualisation.h"

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "detail/LightRecords.h"
#include "detail/ShadingGLFixture.h"
#include "settings/CameraDebugSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "gl/Shader.h"
#include "renderer/scene/LightComponent.h"

namespace pryden {
namespace {

std::string colourName(const glm::vec4& c) {
  if (c == glm::vec4(1, 0, 0, 1)) return "red";
  if (c == glm::vec4(1, 1, 1, 1)) return "white";
  if (c == glm::vec4(1, 1, 0, 1)) return "yellow";
  if (c == glm::vec4(0, 1, 1, 1)) return "cyan";
  if (c == glm::vec4(0, 1, 0, 1)) return "green";
  if (c == glm::vec4(0, 0, 1, 1)) return "blue";
  if (c == glm::vec4(1, 0, 0, 0)) return "x";
  if (c == glm::vec4(0, 1, 0, 0)) return "y";
  if (c == glm::vec4(0, 0, 1, 0)) return "z";
  return "?";
}

// Records each primitive as a word; colours by name.
class RecordingDrawer : public IDebugLineDrawer {
public:
  void setColor(quillo::gl::Shader&, const glm::vec4& color) override { log(colourName(color)); }
  void drawBox(const quillo::cg::BoundingBox& box, const glm::mat4&) override {
    boxes.push_back(box);
    log("box");
  }
  void drawAxes(const glm::mat4&, float length, const std::function<void(const glm::vec4&)>& setColor) override {
    log("axes" + std::to_string(static_cast<int>(length)));
    for (const glm::vec4& axis : {glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0)}) {
      setColor(axis);
    }
  }
  void drawDirectedLine(const glm::vec3& start, const glm::vec3& end) override {
    lines.push_back({start, end});
    log("line");
  }
  void drawFrustum(const quillo::cg::Camera&, const std::vector<float>& depths) override {
    log("frustum" + std::to_string(static_cast<int>(depths.at(0))));
  }
  void setDepthTest(bool isEnabled) override { log(isEnabled ? "depth-on" : "depth-off"); }
  void log(const std::string& word) { calls += (calls.empty() ? "" : " ") + word; }

  std::string calls;
  std::vector<quillo::cg::BoundingBox> boxes;
  std::vector<std::pair<glm::vec3, glm::vec3>> lines;
};

class FixtureScene : public IDebugShapeScene {
public:
  std::vector<DebugObject> getObjects() const override { return objects; }
  std::vector<DebugVolume> getVolumes() const override { return volumes; }
  std::vector<ILightComponent*> getLights() const override { return lights; }
  quillo::cg::BoundingBox getPolygonBounds() const override { return {glm::vec3(-1), glm::vec3(1)}; }
  quillo::cg::BoundingBox getSceneBounds() const override { return {glm::vec3(-2), glm::vec3(2)}; }
  bool needsDefaultLight() const override { return usesDefaultLight; }
  float getFocusDistance() const override { return 42.0f; }
  void renderAllObjects(quillo::gl::Shader& shader) override { drawnWith = &shader; }

  std::vector<DebugObject> objects;
  std::vector<DebugVolume> volumes;
  std::vector<ILightComponent*> lights;
  bool usesDefaultLight = false;
  quillo::gl::Shader* drawnWith = nullptr;
};

class DebugVisualisationGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    m_shader = quillo::gl::Shader::createFromFiles("BasicColorShader", "data/basicColor.vs", "data/basicColor.fs", {}, {});
    ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(m_shader.get(), true));
    m_scene.objects = {{{glm::vec3(0), glm::vec3(1)}, {glm::mat4(1.0f), glm::mat4(2.0f)}},
                       {{glm::vec3(5), glm::vec3(6)}, {glm::mat4(1.0f)}}};
    m_camera.updateViewMatrix(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
    m_camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
  }
  void TearDown() override {
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    SourceDataGLTest::TearDown();
  }
  DebugVisualisation visualisation() { return DebugVisualisation(m_render, m_cameraSettings, m_content, m_drawer); }

  std::unique_ptr<quillo::gl::Shader> m_shader;
  RenderDebugSettings m_render;
  CameraDebugSettings m_cameraSettings;
  SceneContentMetaData m_content;
  RecordingDrawer m_drawer;
  FixtureScene m_scene;
  quillo::cg::Camera m_camera{"camera"};
  DebugCameraInfo m_info;
};

// The bounding-box view: with "Debug Only Selected" only the selected object gets its (red) box,
// without it every object (the rest white); a selection beyond the last object draws nothing;
// origins turn the depth test off around their axes.
TEST_F(DebugVisualisationGLTest, BoxesFollowTheSelection) {
  struct Case {
    const char* name;
    bool onlySelected;
    std::int32_t selected;
    bool origins;
    const char* calls;
  };
  for (const Case& c : {Case{"only selected", true, 1, false, "red box"},
                        Case{"all", false, 0, false, "red box white box"},
                        Case{"selection beyond the objects", true, 7, false, ""},
                        Case{"origins", true, 0, true, "red box depth-off axes5 x y z axes5 x y z depth-on"}}) {
    SCOPED_TRACE(c.name);
    m_drawer.calls.clear();
    m_render.showAabb = true;
    m_render.debugOnlySelected = c.onlySelected;
    m_render.showObjectOrigins = c.origins;
    m_content.selectedMesh = c.selected;
    visualisation().renderDebugBoundingBoxes(m_scene, *m_shader, m_info, m_camera);
    EXPECT_EQ(m_drawer.calls, c.calls);
  }
}

// Volumes of type 2 get a cyan box of their size around their origin, others none; the camera
// frustum has its cross-section at the focus distance; the scene boxes come last.
TEST_F(DebugVisualisationGLTest, VolumesCameraAndSceneBoxes) {
  m_scene.volumes = {{2, glm::vec3(2, 4, 6), glm::mat4(1.0f)}, {1, glm::vec3(1), glm::mat4(1.0f)}};
  m_render.drawDebugVolumeObjects = true;
  m_cameraSettings.drawCameraFrustum = true;
  m_render.showPolySceneAabb = true;
  m_render.showSceneAabb = true;
  visualisation().renderDebugBoundingBoxes(m_scene, *m_shader, m_info, m_camera);
  EXPECT_EQ(m_drawer.calls, "cyan box white frustum42 axes5 x y z blue box green box");
  ASSERT_FALSE(m_drawer.boxes.empty());
  EXPECT_EQ(m_drawer.boxes[0].min, glm::vec3(-1, -2, -3));
  EXPECT_EQ(m_drawer.boxes[0].max, glm::vec3(1, 2, 3));
}

// Light markers: a line 15 units along each active light's forward axis, yellow for the selected
// light; a disabled light or one without any contribution gets nothing; without lights the
// default light is marked when the scene needs it.
TEST_F(DebugVisualisationGLTest, LightMarkersSkipInactiveLights) {
  shared::Light active = test::makeLight(1, shared::Light::typePoint, 1.0f, glm::vec3(1), {1, 2, 3}, {0, 0, -1});
  shared::Light disabled = active;
  disabled.id = quillo::data::Identifier{2};
  disabled.enabled = false;
  shared::Light dark = active;
  dark.id = quillo::data::Identifier{3};
  dark.source.diffuseEnabled = false;
  dark.source.specularEnabled = false;
  dark.volumetrics.castVolumetricLight = false;
  LightComponent a(active), b(disabled), c(dark);
  m_scene.lights = {&b, &a, &c};
  m_render.drawLightMarkers = true;
  m_content.selectedLight = 1;
  // The light model's own shapes go through the shader and are not recorded here.
  visualisation().renderDebugLights(m_scene, *m_shader, m_info);
  EXPECT_EQ(m_drawer.calls, "yellow line axes100 x y z");
  ASSERT_EQ(m_drawer.lines.size(), 1u);
  EXPECT_NEAR(glm::distance(m_drawer.lines[0].first, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(m_drawer.lines[0].second, glm::vec3(1, 2, -12)), 0.0f, 1e-4f);

  m_drawer.calls.clear();
  m_scene.lights.clear();
  m_scene.usesDefaultLight = true;
  const auto defaultLight = LightComponent::createDefaultLight();
  visualisation().renderDebugLights(m_scene, *m_shader, m_info, defaultLight.get());
  EXPECT_EQ(m_drawer.calls, "white line");
}

// The coordinate system at the origin with the depth test off around it; nothing at all without a
// scene, not even the coordinate system.
TEST_F(DebugVisualisationGLTest, CoordinateSystemAndNoScene) {
  m_render.showOrigin = true;
  m_render.showAabb = true;
  bool extraDrawn = false;
  visualisation().renderDebugShapes(nullptr, *m_shader, m_info, m_camera, [&] { extraDrawn = true; });
  EXPECT_EQ(m_drawer.calls, "");
  EXPECT_FALSE(extraDrawn);
  m_render.showAabb = false;
  visualisation().renderDebugShapes(&m_scene, *m_shader, m_info, m_camera, [&] { extraDrawn = true; });
  EXPECT_EQ(m_drawer.calls, "depth-off axes100 x y z depth-on");
  EXPECT_TRUE(extraDrawn);
}

// The extra shapes (the clustered shading pass's cluster outlines) draw with the shader in this
// view's matrices even when no other debug shape was drawn before them (they had kept whatever
// the shader last held, nothing at first, and drew no line).
TEST_F(DebugVisualisationGLTest, ExtraShapesDrawInTheViewsMatricesAlone) {
  m_info.view = glm::lookAt(glm::vec3(3, 4, 5), glm::vec3(0), glm::vec3(0, 0, 1));
  m_info.projection = glm::perspective(glm::radians(50.0f), 1.0f, 1.0f, 50.0f);
  glm::mat4 view(0.0f);
  glm::mat4 projection(0.0f);
  visualisation().renderDebugShapes(&m_scene, *m_shader, m_info, m_camera, [&] {
    const GLuint program = m_shader->getProgram();
    glGetUniformfv(program, glGetUniformLocation(program, "uViewMatrix"), &view[0][0]);
    glGetUniformfv(program, glGetUniformLocation(program, "uProjectionMatrix"), &projection[0][0]);
  });
  EXPECT_EQ(m_drawer.calls, "") << "no other shape was asked for";
  EXPECT_EQ(view, m_info.view);
  EXPECT_EQ(projection, m_info.projection);
}

// The wireframe and normals view: nothing unless a switch asks for it; then its uniforms, the
// depth test by the cull switch (left so for the next step) and one draw of every object.
TEST_F(DebugVisualisationGLTest, WireframeNormalsSetItsSwitchesAndDrawsEveryObject) {
  auto normals = quillo::gl::Shader::create(
      "NormalDebugShader",
      quillo::gl::ShaderFiles{"data/PolygonObject/gbuffer.vs", "data/normalDebug.fs", "data/normalDebug.gs",
                              "data/PolygonObject/gbuffer.cs", "data/PolygonObject/gbuffer.es", ""},
      {{"OPTION_SKIP_VIEW_PROJ", "1"}}, {});
  ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(normals.get(), true));
  visualisation().renderDebugWireframeNormals(m_scene, *normals, m_info);
  EXPECT_EQ(m_scene.drawnWith, nullptr);
  EXPECT_EQ(m_drawer.calls, "");

  m_render.showTangents = true;
  m_render.cullDebugBackfaces = false;
  m_render.debugNormalLength = 3.5f;
  m_info.eyePosition = glm::vec3(1, 2, 3);
  visualisation().renderDebugWireframeNormals(m_scene, *normals, m_info);
  EXPECT_EQ(m_scene.drawnWith, normals.get());
  EXPECT_EQ(m_drawer.calls, "depth-off");
  EXPECT_EQ(kalvo::test::readUniformInt(*normals, "uShowTangent"), 1);
  EXPECT_EQ(kalvo::test::readUniformInt(*normals, "uShowWireframe"), 0);
  EXPECT_EQ(kalvo::test::readUniformInt(*normals, "uCullBackfaces"), 0);
  EXPECT_FLOAT_EQ(kalvo::test::readUniformFloat(*normals, "uNormalLength"), 3.5f);
  EXPECT_EQ(kalvo::test::readUniformVec3(*normals, "uEyePositionWorld"), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace pryden
