/*
 * Follows a PolygonObject from construction through mesh and instance updates to a draw call. The
 * mesh and its instances go into vertex buffers, which the tests read back through the vertex
 * array, and into two boxes: one in object space and one around all the instances. updateMesh
 * changes the arrays and the object box, while the world box is only brought up to date by the
 * next updateInstances. The last test draws into an eight-target G-buffer and compares single
 * texels with values worked out by hand.
 */
#include "renderer/scene/PolygonObject.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/data/Hash.h"
#include "detail/ShaderFixture.h"
#include "renderer/scene/Material.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using shared::InstanceChange;
using shared::InstanceSettings;
using shared::MeshChange;
using shared::Submesh;

// A unit quad in the xy plane, facing +z.
Submesh quadMesh(quillo::data::Identifier id) {
  Submesh mesh;
  mesh.id = id;
  mesh.Name = "Quad";
  mesh.HostPath = "Root/Quad";
  // The same number is used as modelId in instance() and in the instance changes below.
  mesh.MeshId = 77;
  mesh.Material.MaterialId = 5;
  mesh.ObjectCompositeId = {3, 9};
  auto& positions = mesh.geometry.resizeVertices(4);
  // The corners at -1 and 1 cover the whole clip space when all matrices are identity, which the
  // draw test relies on. They run counter-clockwise seen from +z, in agreement with the normals.
  positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  auto& normals = mesh.geometry.resizeNormals(4);
  normals.assign(4, glm::vec3(0, 0, 1));
  auto& uvs = mesh.geometry.resizeTexcoords(4);
  uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto& indices = mesh.geometry.resizeIndices(6);
  indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// Sets only the current transform; a test that needs motion sets the previous one itself.
InstanceSettings instance(quillo::data::Identifier id, const glm::vec3& translation,
                          const glm::vec4& color = glm::vec4(1.0f)) {
  InstanceSettings settings(id);
  settings.modelId = 77;
  settings.setCurrentTransform(glm::translate(glm::mat4(1.0f), translation));
  settings.color = color;
  return settings;
}

// Wraps a copy in the pointer type that updateInstances takes. The function does not get in the
// way of the namespace of the same name, because a name in front of :: is looked up among
// namespaces and types only.
std::shared_ptr<const InstanceSettings> shared(const InstanceSettings& settings) {
  return std::make_shared<InstanceSettings>(settings);
}

class PolygonObjectGLTest : public test::ShaderFixture {
protected:
  // Reads back the buffer that feeds a vertex attribute.
  template <typename T>
  static std::vector<T> attributeBuffer(const PolygonObject& object, GLuint attribute, std::size_t count) {
    // Stays 0 if no buffer feeds the attribute; the result then holds value-initialised elements
    // and no read is attempted.
    GLint buffer = 0;
    glGetVertexArrayIndexediv(object.getMeshBinding().getVao(), attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING,
                              &buffer);
    std::vector<T> values(count);
    if (buffer != 0) {
      // Reads from offset 0 without gaps, so it suits attributes with a tightly packed buffer of
      // their own. T must match the stored type, and count must not go past the end, which GL
      // reports as an error.
      glGetNamedBufferSubData(static_cast<GLuint>(buffer), 0, static_cast<GLsizeiptr>(count * sizeof(T)),
                              values.data());
    }
    return values;
  }
};

TEST_F(PolygonObjectGLTest, UploadsGeometryAndInstances) {
  InstanceSettings moving = instance(2, glm::vec3(0, 5, 0), glm::vec4(1, 0, 0, 1));
  moving.setPreviousTransform(glm::translate(glm::mat4(1.0f), glm::vec3(0, 4, 0)));
  auto clock = std::make_shared<quillo::data::FrameClock>();
  // The clock with this motion mode is what makes the object keep separate previous transforms;
  // the object named still is built without one for comparison.
  clock->setMotionMode(1);
  const PolygonObject object(quadMesh(40), {instance(1, glm::vec3(10, 0, 0)), moving}, clock);
  EXPECT_EQ(object.getName(), "Quad : Root/Quad");
  EXPECT_EQ(object.getMeshBinding().getName(), "Quad : Root/Quad_binding");
  EXPECT_EQ(object.getId(), quillo::data::Identifier(40));
  EXPECT_EQ(object.getMaterialId(), quillo::data::Identifier(5));
  EXPECT_EQ(object.getMeshId(), quillo::data::Identifier(77));
  EXPECT_EQ(object.getCullMode(), 2);
  EXPECT_TRUE(object.hasObjectCompositeId(9));
  EXPECT_FALSE(object.hasObjectCompositeId(4));
  EXPECT_TRUE(object.isEnabled());
  EXPECT_FALSE(object.isCulled());
  EXPECT_TRUE(object.hasAllVertexInfos());
  EXPECT_EQ(object.getMeshBinding().getVertexCount(), 4u);
  EXPECT_EQ(object.getMeshBinding().getIndexCount(), 6u);
  EXPECT_EQ(object.getMeshBinding().getInstanceCount(), 2u);

  // The tangents are computed for the object: along +u.
  const auto tangents = attributeBuffer<glm::vec4>(object, 3, 4);
  EXPECT_GT(tangents[0].x, 0.9f);
  EXPECT_NEAR(std::abs(tangents[0].w), 1.0f, 1e-5f);
  // A mat4 attribute takes four locations, one per column, so the current matrices use 4 to 7, the
  // previous ones 8 to 11, and the colours follow at 12.
  const auto current = attributeBuffer<glm::mat4>(object, 4, 2);
  const auto previous = attributeBuffer<glm::mat4>(object, 8, 2);
  const auto colours = attributeBuffer<glm::vec4>(object, 12, 2);
  // Column 3 of a glm matrix holds the translation, which identifies the instance.
  EXPECT_EQ(current[0][3], glm::vec4(10, 0, 0, 1));
  EXPECT_EQ(current[1][3], glm::vec4(0, 5, 0, 1));
  EXPECT_EQ(previous[1][3], glm::vec4(0, 4, 0, 1));
  EXPECT_EQ(colours[1], glm::vec4(1, 0, 0, 1));
  // Without motion blur there is no separate previous frame.
  const PolygonObject still(quadMesh(40), {moving});
  EXPECT_EQ(attributeBuffer<glm::mat4>(still, 8, 1)[0][3], glm::vec4(0, 5, 0, 1));

  EXPECT_EQ(object.getObjectAabb().min, glm::vec3(-1, -1, 0));
  EXPECT_EQ(object.getObjectAabb().max, glm::vec3(1, 1, 0));
  // The world box joins both instances: the first spans x 9 to 11 and y -1 to 1, the second x -1
  // to 1 and y 4 to 6, which together gives (-1, -1) to (11, 6).
  EXPECT_EQ(object.getAabb().min, glm::vec3(-1, -1, 0));
  EXPECT_EQ(object.getAabb().max, glm::vec3(11, 6, 0));
}

// Changes and settings are parallel lists matched by position. Instance 1 is known and gets moved,
// instance 3 is new and gets added, so the count goes from 2 to 3.
TEST_F(PolygonObjectGLTest, InstanceUpdatesMoveTheWorldBox) {
  PolygonObject object(quadMesh(41), {instance(1, glm::vec3(0.0f)), instance(2, glm::vec3(4, 0, 0))});
  InstanceSettings singular(3);
  singular.setCurrentTransform(glm::mat4(0.0f));
  object.updateInstances({{1, 77, 0, 1}, {3, 77, 0, 512}},
                         {shared(instance(1, glm::vec3(0, -6, 0))), shared(singular)});
  EXPECT_EQ(object.getInstanceCount(), 3u);
  // The all-zero matrix adds nothing.
  EXPECT_EQ(object.getAabb().min, glm::vec3(-1, -7, 0));
  // Instance 1 at y = -6 covers y -7 to -5, and instance 2 at x = 4 covers x 3 to 5 and y -1 to 1.
  // Had the zero matrix counted as a point at the origin, this box would not show it, but the one
  // after the removal would.
  EXPECT_EQ(object.getAabb().max, glm::vec3(5, 1, 0));

  // A removal needs no settings, so its entry is null. What remains is instance 1 and the all-zero
  // one, and the upper edge in y drops to -5.
  object.updateInstances({{2, 77, 0, shared::ManifestState::Removed}}, {nullptr});
  EXPECT_EQ(object.getInstanceCount(), 2u);
  EXPECT_EQ(object.getAabb().max, glm::vec3(1, -5, 0));

  // Lists that do not match change nothing.
  kalvo::test::LogCapture log;
  object.updateInstances({{1, 77, 0, 1}}, {});
  object.updateInstances({}, {shared(instance(1, glm::vec3(100.0f)))});
  EXPECT_EQ(object.getAabb().max, glm::vec3(1, -5, 0));

  // Removing the last instances leaves a box of zeros instead of an inverted or stale one.
  object.updateInstances({{1, 77, 0, 2}, {3, 77, 0, 2}}, {nullptr, nullptr});
  EXPECT_EQ(object.getInstanceCount(), 0u);
  EXPECT_EQ(object.getAabb().min, glm::vec3(0.0f));
  EXPECT_EQ(object.getAabb().max, glm::vec3(0.0f));
}

TEST_F(PolygonObjectGLTest, MeshUpdatesReplaceOnlyFlaggedArraysThatArrive) {
  kalvo::test::LogCapture log;
  PolygonObject object(quadMesh(42), {instance(1, glm::vec3(0.0f))});
  const auto before = object.getObjectAabb();

  // Flag 0x10 without positions keeps the positions and the box.
  auto settingsOnly = std::make_shared<Submesh>(quadMesh(42));
  // Empties the geometry while the flags below still announce vertices, so the update has settings
  // to apply but no array to take over.
  settingsOnly->geometry = quillo::cg::Geometry();
  settingsOnly->Name = "Renamed";
  settingsOnly->CullBackface = 1;
  settingsOnly->Material.Size = glm::vec3(2.0f);
  object.updateMesh({42, settingsOnly, shared::ManifestState::SettingsUpsert | shared::ManifestState::Vertices});
  EXPECT_EQ(object.getObjectAabb(), before);
  EXPECT_EQ(object.getMeshBinding().getVertexCount(), 4u);
  EXPECT_EQ(object.getCullMode(), 1);
  EXPECT_EQ(object.getSubmesh().Name, "Renamed");
  EXPECT_EQ(object.getName(), "Quad : Root/Quad");  // the node keeps its first name
  // The texture scale is the inverse of the size: 1 / 2 gives 0.5. It shows that the projection is
  // recalculated when the settings arrive.
  EXPECT_FLOAT_EQ(object.getTextureProjection().getRotationScale()[0][0], 0.5f);

  // New, larger positions: box, hash and buffer follow; the world box waits for the instances.
  auto bigger = std::make_shared<Submesh>(quadMesh(42));
  // The size stays 4, so this call only serves to get at the array for writing; the existing
  // positions are kept and scaled.
  for (auto& p : bigger->geometry.resizeVertices(4)) {
    p *= 3.0f;
  }
  object.updateMesh({42, bigger, shared::ManifestState::Vertices});
  EXPECT_EQ(object.getObjectAabb().max, glm::vec3(3, 3, 0));
  EXPECT_EQ(object.getSubmesh().VertexHash, quillo::data::hashVec3Array(*bigger->geometry.getVertices()));
  EXPECT_EQ(attributeBuffer<glm::vec3>(object, 0, 4)[2], glm::vec3(3, 3, 0));
  // Still the old box: updateMesh does not touch the world box, so code that changes vertices must
  // also send the instances before relying on it.
  EXPECT_EQ(object.getAabb().max, glm::vec3(1, 1, 0));
  // The transform is the same as before; sending it again is enough to have the world box rebuilt
  // from the new object box.
  object.updateInstances({{1, 77, 0, 1}}, {shared(instance(1, glm::vec3(0.0f)))});
  EXPECT_EQ(object.getAabb().max, glm::vec3(3, 3, 0));
  // The object keeps its own copy: the update's arrays are not shared.
  EXPECT_NE(object.getSubmesh().geometry.getVertices(), bigger->geometry.getVertices());

  // No submesh: nothing.
  object.updateMesh({42, nullptr, shared::ManifestState::Vertices});
  EXPECT_EQ(object.getObjectAabb().max, glm::vec3(3, 3, 0));
}

// Tangents follow the triangles, so new indices alone recompute them.
TEST_F(PolygonObjectGLTest, AnIndexOnlyUpdateRecomputesTheTangents) {
  // Both index lists cover the same quad, split along the diagonal 0-2 at first and along 1-3
  // after the update.
  Submesh mesh = quadMesh(43);
  // Texture coordinates that are not affine over the quad: the two triangulations differ.
  mesh.geometry.resizeTexcoords(4) = {{0, 0}, {1, 0}, {1, 1}, {0.25f, 1}};
  PolygonObject object(mesh, {instance(1, glm::vec3(0.0f))});
  auto other = std::make_shared<Submesh>(mesh);
  other->geometry.resizeIndices(6) = {0, 1, 3, 1, 2, 3};
  // Copies every array into a separate Geometry and runs updateTangents there. The comparison can
  // therefore be exact, and it tests whether the object recalculated its tangents, not whether the
  // formula is right.
  const auto expectedTangents = [](const Submesh& source) {
    quillo::cg::Geometry geometry;
    geometry.setVertices(std::make_shared<quillo::cg::Geometry::Vec3Array>(*source.geometry.getVertices()));
    geometry.setNormals(std::make_shared<quillo::cg::Geometry::Vec3Array>(*source.geometry.getNormals()));
    geometry.setTexcoords(std::make_shared<quillo::cg::Geometry::Vec2Array>(*source.geometry.getTexcoords()));
    geometry.setIndices(std::make_shared<quillo::cg::Geometry::IndexArray>(*source.geometry.getIndices()));
    geometry.updateTangents();
    return *geometry.getTangents();
  };
  const auto before = attributeBuffer<glm::vec4>(object, 3, 4);
  EXPECT_EQ(before, expectedTangents(mesh));
  object.updateMesh({43, other, shared::ManifestState::Indices});
  const auto after = attributeBuffer<glm::vec4>(object, 3, 4);
  EXPECT_EQ(after, expectedTangents(*other));
  // Guards the test itself: if both triangulations gave equal tangents, an object that kept the
  // old ones would pass as well.
  EXPECT_NE(after, before);
}

TEST_F(PolygonObjectGLTest, IndicesBeyondTheVerticesAreNotDrawn) {
  // Has to exist before the object, because the warning is written during construction.
  kalvo::test::LogCapture log;
  Submesh mesh = quadMesh(44);
  // Four vertices allow indices 0 to 3. A single 9 is enough to keep the whole mesh from being
  // drawn, including its valid first triangle.
  mesh.geometry.resizeIndices(6) = {0, 1, 2, 0, 2, 9};
  PolygonObject object(mesh, {instance(1, glm::vec3(0.0f))});
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "not drawn"));
  auto shader = buildPrimitiveGbuffer();
  shader->use();
  object.draw(*shader);  // nothing is drawn; the fixture checks that GL saw no error

  Submesh empty = quadMesh(45);
  empty.geometry = quillo::cg::Geometry();
  PolygonObject noVertices(empty, {instance(1, glm::vec3(0.0f))});
  EXPECT_FALSE(noVertices.hasAllVertexInfos());
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "PolygonObject - vertex count is 0: Quad : Root/Quad"));
}

// Draws two instances of a screen-filling quad into a G-buffer and reads the per-object values back.
TEST_F(PolygonObjectGLTest, DrawWritesTheObjectIntoTheGBuffer) {
  Material::createSharedSamplers();
  // Sets bits in both 32-bit halves, so the test notices when the upper half is lost or the id
  // goes through a float.
  const std::uint64_t id = (std::uint64_t{1} << 40) + (std::uint64_t{1} << 24) + 5;
  Submesh mesh = quadMesh(id);
  mesh.CompositeBackground = true;
  PolygonObject object(mesh, {instance(1, glm::vec3(0.0f)), instance(2, glm::vec3(0.0f))});
  auto shader = buildPrimitiveGbuffer();
  shader->use();
  // Attachment 2 stores the id pieces as half floats, which hold whole numbers exactly up to 2048.
  // An 11-bit piece is at most 2047, so it fits.
  const GLenum formats[8] = {GL_RGBA16F, GL_RGBA32F, GL_RGBA16F, GL_RGBA16F,
                             GL_RGB32F,  GL_RGBA16F, GL_RGBA16F, GL_RGBA32F};
  constexpr int kSize = 16;
  GLuint textures[8] = {};
  glCreateTextures(GL_TEXTURE_2D, 8, textures);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  GLenum buffers[8];
  for (int i = 0; i < 8; ++i) {
    glTextureStorage2D(textures[i], 1, formats[i], kSize, kSize);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, textures[i], 0);
    buffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  // A new framebuffer draws to attachment 0 only. Without this call the outputs 1 to 7 would be
  // thrown away.
  glNamedFramebufferDrawBuffers(framebuffer, 8, buffers);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, kSize, kSize);

  shared::MaterialSettings settings(5);
  settings.Diffuse.Enabled = true;
  settings.Diffuse.Color = glm::vec3(0.25f, 0.5f, 0.75f);
  Material material(settings);
  material.setLookupTableCoordY(3.0f);
  std::int32_t unit = 0;
  material.setUniforms(*shader, unit, nullptr);
  material.setDisplacementUniforms({}, *shader, unit, nullptr);
  // Identity matrices make the quad fill the target and keep the current and the previous view
  // equal, so no motion is written.
  for (const char* name : {"uViewMatrix", "uPrevViewMatrix", "uProjectionMatrix"}) {
    shader->setUniform(name, glm::mat4(1.0f));
  }
  shader->setUniform("uEyePositionWorld", glm::vec3(0, 0, 5));
  object.draw(*shader);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // A float has 24 significant bits, so near 2^40 it moves in steps of 2^17: the 2^24 survives and
  // the 5 is lost. The exact id has to come from uObjectIdBits.
  EXPECT_FLOAT_EQ(getFloat(*shader, "uObjectId"), static_cast<float>(id));
  GLuint bits[2] = {};
  glGetUniformuiv(shader->getProgram(), location(*shader, "uObjectIdBits"), bits);
  // The low word holds 5 and bit 24; bit 40 of the id is bit 40 - 32 = 8 of the high word.
  EXPECT_EQ(bits[0], 5u + (1u << 24));
  EXPECT_EQ(bits[1], 1u << 8);

  // Reads the single texel at (8, 8). It starts out as -1, so a failed read cannot pass for one of
  // the expected zeros.
  const auto centre = [&](int attachment) {
    glm::vec4 texel(-1.0f);
    glGetTextureSubImage(textures[attachment], 0, kSize / 2, kSize / 2, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof(texel),
                         &texel);
    return texel;
  };
  // Half floats hold these colours exactly.
  EXPECT_EQ(centre(0), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
  // The target holds the normal in xyz and the roughness in w. A glossiness of 0.7 becomes 0.7 *
  // 0.96 + 0.02 = 0.692, which leaves a roughness of 0.308.
  const glm::vec4 normal = centre(1);
  EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
  // Specular workflow with reflectance off: no specular colour; roughness from the default glossiness.
  EXPECT_NEAR(normal.w, 1.0f - (0.7f * 0.96f + 0.02f), 1e-5f);
  // The lookup row, then the id in 11-bit pieces: 5 + 2^24 + 2^40 gives 5, 0 (bits 11 to 21) and
  // 4 (bit 24 is bit 2 of the third piece); bit 40 lies above the 33 exact bits.
  EXPECT_EQ(centre(2), glm::vec4(3.0f, 5.0f, 0.0f, 4.0f));
  EXPECT_EQ(centre(3).a, 0.0f);
  const glm::vec4 position = centre(4);
  // The centre of texel 8 lies at (8 + 0.5) / 16 * 2 - 1 = 0.0625, which is 1 / 16, and not at 0.
  EXPECT_NEAR(position.x, 1.0f / kSize, 1e-5f);
  EXPECT_EQ(centre(6), glm::vec4(0.0f));                    // nothing moved
  EXPECT_EQ(centre(7), glm::vec4(0.0f, 0.0f, 0.0f, 0.0f));  // no clear coat: strength 0, normal +z

  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(8, textures);
  Material::releaseSharedSamplers();
}

}  // namespace
}  // namespace pryden
