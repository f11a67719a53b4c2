/*
 * Renders small scenes through the multi-pass exporter on a real GL context and reads the texels
 * back to check what lands in each exported image. The fakes stand in for the renderer, the scene
 * and the receiver: a test fills their public fields, then either calls exportTarget for a single
 * target or lets storeRenderResults push every requested pass into the receiver. Exports that read
 * renderer inputs need them announced first, through prepareTarget or prepareExports, and
 * releaseInputs ends their use. The fakes hold raw pointers to the render targets, squares and
 * materials, so these must stay alive while the exporter runs.
 */
#include "renderer/output/MultiPassRenderExporter.h"

#include <limits>
#include <map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "detail/OutputGLFixture.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/targets/FramebufferObject.h"
#include "scenemodel/Light.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;

class FakeRenderer : public IMultiPassRenderer {
public:
  std::shared_ptr<RenderBufferHandle> getOutput() override { return output; }
  // An input no test has stored comes back as null, which is how a pass without its source is set
  // up. The lookup uses find, so asking for an input does not add an entry to the map.
  IRenderResultProducer* getInputTarget(MultiPassInput input) override {
    auto it = targets.find(input);
    return it == targets.end() ? nullptr : it->second;
  }
  std::vector<IRenderResultProducer*> getReflectionTargets() override { return {}; }
  // Hands the image back untouched, so whatever the receiver gets for ambient occlusion was
  // produced by the exporter itself.
  std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) override {
    return result;
  }
  // Ignores the texture it is given. The counter shows whether the filter ran, and the separate
  // handle shows that its result was the one returned.
  std::shared_ptr<RenderBufferHandle> applyAntiAliasing(const quillo::gl::Texture&) override {
    ++filterCalls;
    return filtered;
  }
  IRenderResourceView* getTransparentGBuffer() override { return transparent; }

  IRenderResourceView* transparent = nullptr;
  std::shared_ptr<RenderBufferHandle> output;
  std::shared_ptr<RenderBufferHandle> filtered;
  std::map<MultiPassInput, IRenderResultProducer*> targets;
  int filterCalls = 0;
};

class FakeScene : public IMultiPassScene {
public:
  bool hasActiveOutputRequest() const override { return true; }
  std::vector<shared::RenderTargetId> getRequestedPasses() const override { return requested; }
  const shared::RenderSettings* getRenderSettings() const override { return &settings; }
  bool hasTransparentMaterials() const override { return isTransparent; }
  // The pointers lead into the lights vector, so they hold only until that vector is changed.
  std::vector<const shared::Light*> getLights() const override {
    std::vector<const shared::Light*> list;
    for (const auto& light : lights) {
      list.push_back(&light);
    }
    return list;
  }
  std::vector<const IExportDrawable*> getPolygonObjects() const override { return objects; }
  std::vector<ExportMaterialGroup> getMaterialGroups() const override { return groups; }
  const IExportMaterial* findMaterial(const quillo::data::Identifier&) const override { return nullptr; }
  const IExportMaterial* getDefaultMaterial() const override { return defaultMaterial; }

  bool isTransparent = false;
  std::vector<shared::Light> lights;
  std::vector<const IExportDrawable*> objects;
  std::vector<ExportMaterialGroup> groups;
  const IExportMaterial* defaultMaterial = nullptr;
  std::vector<shared::RenderTargetId> requested;
  shared::RenderSettings settings{quillo::data::Identifier()};
};

// Keeps the results in the order they arrive. Holding the shared handles lets a test inspect the
// textures after storeRenderResults has returned.
class Receiver : public IRenderResultReceiver {
public:
  void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) override {
    results.emplace_back(std::move(result), target);
  }
  std::vector<std::pair<std::shared_ptr<RenderBufferHandle>, shared::RenderTargetId>> results;
};

class FlatMaterial : public IExportMaterial {
public:
  explicit FlatMaterial(glm::vec3 colour) : m_colour(colour) {}
  glm::vec3 getMaterialIdColor() const override { return m_colour; }
  // Only the switch is set, and the texture unit counter stays as it was because no texture is
  // bound.
  void setDisplacementUniforms(const shared::RenderSettings*, quillo::gl::Shader& shader, int&) const override {
    shader.setUniform("uDisplacementType", static_cast<GLint>(0));
  }
  void setMaskUniforms(quillo::gl::Shader& shader, int&) const override {
    shader.setUniform("uUseMaskTexture", static_cast<GLint>(0));
  }

private:
  glm::vec3 m_colour;
};

// A material whose mask cuts the left half of the screen: a 2x1 mask, black then white, read
// through the frontal (screen) projection of a 16x16 frame.
class ScreenHalfMaskMaterial : public FlatMaterial {
public:
  // The two RGBA texels are opaque black and opaque white. Nearest filtering keeps the cut sharp
  // at the middle of the frame: column 3 samples at 3.5 / 16 = 0.22 and hits the black texel,
  // column 12 at 12.5 / 16 = 0.78 and hits the white one. Linear filtering would spread a ramp
  // between them.
  ScreenHalfMaskMaterial() : FlatMaterial(glm::vec3(1.0f)) {
    const std::uint8_t texels[] = {0, 0, 0, 255, 255, 255, 255, 255};
    glCreateTextures(GL_TEXTURE_2D, 1, &m_mask);
    glTextureStorage2D(m_mask, 1, GL_RGBA8, 2, 1);
    glTextureSubImage2D(m_mask, 0, 0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTextureParameteri(m_mask, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(m_mask, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  ~ScreenHalfMaskMaterial() override { glDeleteTextures(1, &m_mask); }
  void setMaskUniforms(quillo::gl::Shader& shader, int& unit) const override {
    glBindTextureUnit(static_cast<GLuint>(unit), m_mask);
    // The sampler gets the unit the texture was just bound to, and the increment then moves the
    // caller's counter on, so a later texture does not replace the mask.
    shader.setUniform("uMaskTexture", static_cast<GLint>(unit++));
    shader.setUniform("uUseMaskTexture", static_cast<GLint>(1));
    shader.setUniform("uMaskTextureBrightness", 0.0f);
    shader.setUniform("uMaskTextureContrast", 0.0f);
    shader.setUniform("uMaskTextureGamma", 1.0f);
    shader.setUniform("uMaskTextureInvert", static_cast<GLint>(0));
    shader.setUniform("uMaskThreshold", 1.0f);
    shader.setUniform("uMaskChannelSelector", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    shader.setUniform("uTextureProjType", 5u);
    shader.setUniform("uTextureTiling", glm::vec2(1.0f));
    shader.setUniform("uTextureOffset", glm::vec2(0.0f));
    shader.setUniform("uTextureSeamlessRepeat", static_cast<GLint>(0));
    // The frame size has to match m_resolution in the fixture, or the edge of the mask would no
    // longer fall between columns 7 and 8.
    shader.setUniform("uFrameWidth", static_cast<GLint>(16));
    shader.setUniform("uFrameHeight", static_cast<GLint>(16));
  }

private:
  GLuint m_mask = 0;
};

// An axis-aligned square facing +z at depth z, drawn as two triangle patches.
class Square : public IExportDrawable {
public:
  // The six vertices form two triangles that share the diagonal from (x0, y0) to (x1, y1), both
  // counter-clockwise when seen from +z. The buffer has immutable storage with no flags, so its
  // contents are fixed from here on.
  Square(float x0, float y0, float x1, float y1, float z, std::vector<std::int32_t> ids)
      : m_ids(std::move(ids)) {
    const float v[] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
    glCreateBuffers(1, &m_buffer);
    glNamedBufferStorage(m_buffer, sizeof(v), v, 0);
    glCreateVertexArrays(1, &m_vao);
    // Vertices are tightly packed positions, three floats or 12 bytes apart, fed to attribute 0. A
    // shader that needs other attributes gets no arrays for them.
    glVertexArrayVertexBuffer(m_vao, 0, m_buffer, 0, 3 * sizeof(float));
    glEnableVertexArrayAttrib(m_vao, 0);
    glVertexArrayAttribFormat(m_vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(m_vao, 0, 0);
  }
  ~Square() override {
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_buffer);
  }
  bool isEnabled() const override { return true; }
  // Every square reports an empty identifier and FakeScene::findMaterial finds nothing, so the
  // tests give their objects a material through defaultMaterial.
  quillo::data::Identifier getMaterialId() const override { return {}; }
  bool hasObjectBufferId(std::int32_t id) const override {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
  }
  // Drawing as patches requires a program with a tessellation stage, and three control points make
  // each patch one triangle. The identity model matrix leaves the corner coordinates in world
  // space, and the blue value 0.75 is what the instance colour check looks for.
  void draw(quillo::gl::Shader& shader) const override {
    shader.setUniform("uModelMatrix", glm::mat4(1.0f));
    shader.setUniform("uPrevModelMatrix", glm::mat4(1.0f));
    shader.setUniform("uModelColor", glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    glBindVertexArray(m_vao);
    glPatchParameteri(GL_PATCH_VERTICES, 3);
    glDrawArrays(GL_PATCHES, 0, 6);
    glBindVertexArray(0);
  }

private:
  std::vector<std::int32_t> m_ids;
  GLuint m_buffer = 0;
  GLuint m_vao = 0;
};

class MultiPassRenderExporterGLTest : public test::OutputGLFixture {
protected:
  // The orthographic matrix replaces the perspective one, so position maps linearly to pixels
  // whatever the depth: column = (x + 1) * 8 in a 16 pixel frame, and x = -0.5 falls on the left
  // edge of column 4. Squares must lie between z = -0.1 and z = -10 to be visible.
  void SetUp() override {
    OutputGLFixture::SetUp();
    m_camera.applyPerspective(glm::radians(60.0f), 1.0f, 0.1f, 10.0f);
    m_camera.setProjectionMatrix(glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f));
  }
  // Needed before the exports that draw or run a shader. The tests for passed-through textures,
  // anti-aliasing and the ambient occlusion fallback work without it.
  void initialize(MultiPassRenderExporter& exporter) {
    exporter.initialize(m_samplers);
    exporter.reloadShaders(false, false);
  }
  quillo::cg::Camera m_camera{glm::mat4(1.0f)};
  RenderResolution m_resolution{16, 16};
  FakeRenderer m_renderer;
  FakeScene m_scene;
  Receiver m_receiver;
};

// The probes follow from the column formula. Pixel (1, 1) has its centre at x = y = -0.81, inside
// the back square only; (6, 8) is at x = -0.19, y = 0.06, where both squares lie and the front one
// wins; (14, 1) is at x = 0.81, outside both.
TEST_F(MultiPassRenderExporterGLTest, ObjectIdIsAWhiteMaskOccludedByTheOtherObjects) {
  MultiPassRenderExporter exporter(m_pool);
  initialize(exporter);
  FlatMaterial material(glm::vec3(0.2f, 0.4f, 0.6f));
  const Square back(-1.0f, -1.0f, 0.0f, 1.0f, -5.0f, {5});   // left half
  const Square front(-0.5f, -0.5f, 0.5f, 0.5f, -2.0f, {7});  // centre, in front
  m_scene.objects = {&back, &front};
  m_scene.defaultMaterial = &material;

  // The second number of the target is the object buffer id, so 5 selects the back square. Other
  // objects are still drawn, in black with alpha 1, which tells a covered pixel from an empty one
  // with alpha 0.
  const auto white = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {128, 5});
  ASSERT_TRUE(white && white->getTexture());
  const auto mask = readRgba(*white->getTexture());
  const auto at = [&](int x, int y) { return mask[static_cast<std::size_t>(y * 16 + x)]; };
  EXPECT_EQ(at(1, 1), glm::vec4(1.0f)) << "the requested object";
  EXPECT_EQ(at(6, 8), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "covered by the other object";
  EXPECT_EQ(at(14, 1), glm::vec4(0.0f)) << "nothing drawn";

  // No square carries id 9. Only red is compared, since alpha may differ between pixels the
  // squares cover and pixels left empty.
  const auto black = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {128, 9});
  ASSERT_TRUE(black);
  for (const glm::vec4& texel : readRgba(*black->getTexture())) {
    ASSERT_EQ(texel.r, 0.0f);
  }

  // Index 17 is row 1, column 1, on the back square, so it shows the green of the material colour.
  // Index 8 * 16 + 8 has its centre at x = 0.06, just right of the back square, so only the front
  // square could colour it.
  m_scene.groups = {{&material, {&back}}, {nullptr, {&front}}};
  const auto ids = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {512, 0});
  const auto colours = readRgba(*ids->getTexture());
  EXPECT_NEAR(colours[17].g, 0.4f, 1e-3f);
  EXPECT_EQ(colours[8 * 16 + 8], glm::vec4(0.0f)) << "a group without material is skipped";
  const auto instances = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {65536, 0});
  EXPECT_NEAR(readRgba(*instances->getTexture())[17].b, 0.75f, 1e-3f);
}

TEST_F(MultiPassRenderExporterGLTest, GeometryExportsDropWhatTheMaterialMaskCuts) {
  MultiPassRenderExporter exporter(m_pool);
  initialize(exporter);
  ScreenHalfMaskMaterial material;
  const Square full(-1.0f, -1.0f, 1.0f, 1.0f, -5.0f, {5});
  m_scene.objects = {&full};
  m_scene.defaultMaterial = &material;
  m_scene.groups = {{&material, {&full}}};

  // Id 5 must match the square for the object mask of type 128. Cut pixels have to be zero in
  // alpha too: black with alpha 1 would mean the square still covered them.
  for (const std::int32_t type : {128, 512, 65536}) {
    SCOPED_TRACE(type);
    const auto result = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {type, 5});
    ASSERT_TRUE(result && result->getTexture());
    const auto texels = readRgba(*result->getTexture());
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(texels[static_cast<std::size_t>(y * 16 + 3)], glm::vec4(0.0f)) << "cut by the mask, row " << y;
      EXPECT_EQ(texels[static_cast<std::size_t>(y * 16 + 12)].a, 1.0f) << "kept, row " << y;
    }
  }
}

// The G-buffer is 8 x 4, the background 12 x 6 and the resolution 16 x 16, so the width of a
// result reveals which of them it was sized from.
TEST_F(MultiPassRenderExporterGLTest, FullscreenExportsTakeTheSizeOfTheirInput) {
  MultiPassRenderExporter exporter(m_pool);
  initialize(exporter);
  BufferedRenderTarget gbuffer("GBuffer", m_pool);
  ASSERT_TRUE(gbuffer.initializeColorBuffer(8, 4, defaultColorFormat(), 8));
  ASSERT_TRUE(gbuffer.attachDefaultDepthBuffer());
  m_renderer.targets[MultiPassInput::GBufferColors] = &gbuffer;
  m_renderer.targets[MultiPassInput::GBufferDepth] = &gbuffer;
  BufferedRenderTarget background("Skybox composite buffer", m_pool);
  ASSERT_TRUE(background.initializeSingleColorBuffer(12, 6, defaultColorFormat()));
  m_renderer.targets[MultiPassInput::SkyboxComposite] = &background;
  // Each bit has its inputs prepared once, before the buffers are filled. The exports below then
  // read whatever the buffers contain at that time, which is why the G-buffer can be changed
  // between two emission exports.
  for (std::int32_t bit : {256, 4096, 32, 32768}) {
    exporter.prepareTarget(m_renderer, bit);
  }
  gbuffer.bind();
  glClearDepth(0.25);
  // One clear fills every enabled colour buffer, so the same value serves several checks: as a
  // normal it is +y, which n * 0.5 + 0.5 turns into (0.5, 1, 0.5), and as emission it is green
  // with zero coverage.
  glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The clear depth is context state. Putting back the default of 1 keeps later depth clears from
  // starting at 0.25, which would reject geometry farther away.
  glClearDepth(1.0);
  gbuffer.unbind();
  background.bind();
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  background.unbind();

  const auto depth = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {256, 0});
  ASSERT_TRUE(depth);
  EXPECT_EQ(depth->getTexture()->getWidth(), 8);
  // The exported value is the stored depth itself, 0.25 in and 0.25 out, with no conversion to a
  // distance.
  EXPECT_FLOAT_EQ(readRgba(*depth->getTexture())[0].r, 0.25f);

  const auto normals = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {4096, 0});
  ASSERT_TRUE(normals);
  EXPECT_EQ(readRgba(*normals->getTexture())[0], glm::vec4(0.5f, 1.0f, 0.5f, 1.0f)) << "+y as colour";

  // Emission keeps its radiance unclamped and takes the G-buffer's coverage as alpha: the cleared
  // G-buffer (alpha 0) is uncovered. A texel that is not finite exports as black.
  const auto uncovered = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {32768, 0});
  ASSERT_TRUE(uncovered);
  EXPECT_EQ(readRgba(*uncovered->getTexture())[0], glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
  gbuffer.bind();
  const float broken[4] = {3.0f, std::numeric_limits<float>::infinity(), 0.25f, 1.0f};
  // Overwrites draw buffer 5 alone, leaving depth and the other colours as cleared. Red 3 checks
  // that nothing clamps to 1, and only the infinite green channel turns to 0, while red and blue
  // keep their values.
  glClearBufferfv(GL_COLOR, 5, broken);
  gbuffer.unbind();
  const auto emission = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {32768, 0});
  ASSERT_TRUE(emission);
  EXPECT_EQ(readRgba(*emission->getTexture())[0], glm::vec4(3.0f, 0.0f, 0.25f, 1.0f));

  // No transparent material: the cleared image of the background's size.
  const auto refraction = exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {32, 0});
  ASSERT_TRUE(refraction);
  EXPECT_EQ(refraction->getTexture()->getWidth(), 12);
  for (const glm::vec4& texel : readRgba(*refraction->getTexture())) {
    ASSERT_EQ(texel, glm::vec4(0.0f));
  }
  // Inputs that never arrived: empty.
  EXPECT_FALSE(exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {2, 0}));
  // Type 256 exported fine above, and the renderer still offers the G-buffer. The empty result
  // shows that exports depend on the prepared inputs and do not fetch them again on demand.
  exporter.releaseInputs(m_renderer);
  EXPECT_FALSE(exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {256, 0}));
}


TEST_F(MultiPassRenderExporterGLTest, PassThroughTargetsShareTheLightHandleAndUnknownBitsWarn) {
  BufferedRenderTarget light("Light & Shadow", m_pool);
  ASSERT_TRUE(light.initializeColorBuffer(16, 16, defaultColorFormat(), 3));
  m_renderer.targets[MultiPassInput::LightAndShadow] = &light;
  // The first two bits have a source in the light buffer. 131072 is 1 << 17, a bit the exporter
  // does not know, so it must yield a warning and no result.
  m_scene.requested = {{2, 0}, {4, 0}, {131072, 0}};
  kalvo::test::LogCapture log;
  {
    MultiPassRenderExporter exporter(m_pool);
    // Must come before storeRenderResults, which relies on the inputs claimed here.
    exporter.prepareExports(&m_renderer, &m_scene);
    light.bind();
    const auto diffuse = light.getColorBuffer(0);
    const auto specular = light.getColorBuffer(1);
    light.unbind();
    exporter.storeRenderResults(m_receiver, &m_renderer, &m_scene, m_camera, m_resolution);
    // Diffuse and specular are the renderer's textures themselves.
    ASSERT_EQ(m_receiver.results.size(), 2u);
    // Comparing texture pointers, not pixels, proves that no copy was made. A consumer therefore
    // sees later changes to the light buffer.
    EXPECT_EQ(m_receiver.results[0].first->getTexture(), diffuse->getTexture());
    EXPECT_EQ(m_receiver.results[1].first->getTexture(), specular->getTexture());
    // The warning prints the type as 32 binary digits, highest bit first: 14 zeros, a one for bit
    // 17, then 17 zeros.
    EXPECT_TRUE(log.contains(Level::Warning, "ERROR exporting MultiPassTarget: 00000000000000100000000000000000"))
        << log.text();
    exporter.releaseInputs(m_renderer);
  }
}

// Both handles wrap the same texture, so only comparing the handles can tell the filtered result
// from the plain output. The setting is read on each export: switching it on between the two calls
// is enough, with the same exporter.
TEST_F(MultiPassRenderExporterGLTest, AntiAliasingOnlyForFlaggedTargetsWhenAsked) {
  auto texture = std::shared_ptr<quillo::gl::Texture>(quillo::gl::Texture::create2d(8, 8, defaultColorFormat()));
  m_renderer.output = RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
  m_renderer.filtered = RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
  MultiPassRenderExporter exporter(m_pool);
  EXPECT_EQ(exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {1, 0}), m_renderer.output);
  EXPECT_EQ(m_renderer.filterCalls, 0) << "MultiPassAntiAliasing is off";
  m_scene.settings.multiPassAntiAliasing = true;
  EXPECT_EQ(exporter.exportTarget(m_renderer, m_scene, m_camera, m_resolution, {1, 0}), m_renderer.filtered);
  EXPECT_EQ(m_renderer.filterCalls, 1);
  EXPECT_EQ(exporter.getChannelCount(1), 4);
}

TEST_F(MultiPassRenderExporterGLTest, AmbientOcclusionWithoutInputIsAWhiteRgb8Image) {
  MultiPassRenderExporter exporter(m_pool);
  // With no input to take a size from, the fallback image follows the export target, so this 8 x 4
  // size also fixes how many bytes are read back below.
  ASSERT_TRUE(exporter.getExportTarget().initializeSingleColorBuffer(8, 4, defaultColorFormat()));
  kalvo::test::LogCapture log;
  m_scene.requested = {{64, 0}};
  exporter.storeRenderResults(m_receiver, &m_renderer, &m_scene, m_camera, m_resolution);
  ASSERT_EQ(m_receiver.results.size(), 1u);
  const quillo::gl::Texture* texture = m_receiver.results[0].first->getTexture();
  ASSERT_NE(texture, nullptr);
  GLint format = 0;
  // Asks GL for the format actually allocated, so the check does not depend on what the texture
  // wrapper reports.
  glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB8);
  // Starting from zeros means a read that writes nothing fails the comparison with 255.
  std::vector<unsigned char> pixels(8 * 4 * 3, 0);
  // Three-byte pixels need rows without padding to fit the buffer at any width. Here a row is 8 *
  // 3 = 24 bytes, already a multiple of 4. The default alignment is put back after the read
  // because it is context state.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture->getTextureId(), 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()),
                    pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (unsigned char value : pixels) {
    ASSERT_EQ(value, 255);
  }
  EXPECT_TRUE(log.contains(Level::Warning, "Unable to get AO result for multi-pass export")) << log.text();
}

}  // namespace
}  // namespace pryden
