/*
 * Checks, in a live GL context, how a scene's volumes are packed into two GPU buffers: one with a
 * 368-byte record per enabled volume, one with a 256-float gradient table for each. Every test
 * hands its scene to update() and then inspects the result through GL queries or bytes read back
 * at literal offsets, so a change to the record layout has to be mirrored here. Updates are driven
 * by the volumes' stored hashes, which is why content fields are set first and computeHash() is
 * called last.
 */
#include "renderer/lights/PrydenVolumeBuffer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "detail/BufferReadback.h"
#include "detail/LightFixtures.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::RecordField;
using test::addMat4;
using test::addVec3;
using test::floatField;
using test::intField;

// Entry i of the gradient table is gradientBase + i, so a float read back identifies both its
// volume and its index: with base 2000, the value 2255 can only be entry 255. The hash covers the
// state at return; a caller that edits the volume afterwards has to compute it again.
std::shared_ptr<shared::VolumeObject> makeVolume(std::uint64_t id, std::int32_t type, float gradientBase) {
  auto volume = std::make_shared<shared::VolumeObject>(quillo::data::Identifier(id));
  volume->Type = type;
  for (std::size_t i = 0; i < volume->GradientValues.size(); ++i) {
    volume->GradientValues[i] = gradientBase + static_cast<float>(i);
  }
  volume->Hash = volume->computeHash();
  return volume;
}

class PrydenVolumeBufferGLTest : public kalvo::test::GlTestContext {
protected:
  // GoogleTest destroys the fixture's members only after TearDown, so the buffer is released by
  // hand ahead of the base class's teardown.
  void TearDown() override {
    m_buffer.reset();
    GlTestContext::TearDown();
  }

  test::FakeLightScene m_scene;
  // Built with the fixture object, before SetUp runs. No GL name exists at that point; the first
  // update() creates them.
  std::unique_ptr<PrydenVolumeBuffer> m_buffer = std::make_unique<PrydenVolumeBuffer>();
};

TEST_F(PrydenVolumeBufferGLTest, EnabledVolumesGetRecordsAndGradientTablesInOrder) {
  auto first = makeVolume(1, shared::VolumeObject::SingleMediumType, 1000.0f);
  // Placed between the two enabled volumes with a base of its own, so a record or table wrongly
  // kept for it would shift the second volume's data.
  auto disabled = makeVolume(2, shared::VolumeObject::SingleMediumType, 3000.0f);
  std::const_pointer_cast<shared::VolumeObject>(disabled)->Enabled = false;
  auto second = makeVolume(3, shared::VolumeObject::TwoMediaType, 2000.0f);
  m_scene.volumes = {first, disabled, second};
  m_buffer->update(m_scene);

  EXPECT_EQ(m_buffer->getVolumeCount(), 2);
  EXPECT_EQ(test::bufferParameter(m_buffer->getVolumeBuffer(), GL_BUFFER_SIZE), 2 * 368);
  EXPECT_EQ(test::bufferParameter(m_buffer->getGradientBuffer(), GL_BUFFER_SIZE), 512 * 4);
  for (const GLuint buffer : {m_buffer->getVolumeBuffer(), m_buffer->getGradientBuffer()}) {
    // Immutable storage cannot be resized, so a different volume count needs a new buffer object.
    // The dynamic bit is what permits glNamedBufferSubData on it, which the rebuild test below
    // relies on.
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_IMMUTABLE_STORAGE), GL_TRUE);
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_STORAGE_FLAGS), GL_DYNAMIC_STORAGE_BIT);
  }
  const std::vector<std::uint8_t> gradients = test::readBuffer(m_buffer->getGradientBuffer());
  EXPECT_EQ(test::readAt<float>(gradients, 0), 1000.0f);
  EXPECT_EQ(test::readAt<float>(gradients, 255 * 4), 1255.0f);
  EXPECT_EQ(test::readAt<float>(gradients, 256 * 4), 2000.0f) << "the second table starts at float 256";
  EXPECT_EQ(test::readAt<float>(gradients, 511 * 4), 2255.0f);
  const std::vector<std::uint8_t> records = test::readBuffer(m_buffer->getVolumeBuffer());
  // Byte 80 of a record is its type: 2 for a single medium, 1 for two media. The second record's
  // type is therefore at 368 + 80 = 448.
  EXPECT_EQ(test::readAt<std::int32_t>(records, 80), 2);
  EXPECT_EQ(test::readAt<std::int32_t>(records, 368 + 80), 1);
}

TEST_F(PrydenVolumeBufferGLTest, SingleMediumRecordHoldsItsFields) {
  auto volume = makeVolume(1, shared::VolumeObject::SingleMediumType, 0.0f);
  volume->Enabled = true;
  volume->Transform = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  volume->Orientation = 4;
  volume->NoiseEnabled = true;
  volume->GradientEnabled = true;
  volume->NoiseTransform = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  volume->Scale = 20.0f;  // noise space = world / 2
  volume->Octaves = 3.0f;
  volume->Lacunarity = 2.5f;
  volume->Persistence = 0.5f;
  volume->AnimSpeed = 0.25f;
  volume->TimePeriod = 8.0f;
  volume->MovementOrientation = glm::mat3(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1));
  volume->MovementVector = glm::vec3(1, 0.5f, 0.25f);
  volume->MovementSpeed = 4.0f;
  volume->LowClip = 0.125f;
  volume->HighClip = 0.875f;
  volume->Brightness = 1.5f;
  volume->Contrast = 0.75f;
  volume->Scattering = 0.3f;
  volume->Phase = 0.6f;
  volume->Size = glm::vec3(4, 6, 8);
  volume->MediaA.Phase = 9.0f;  // another type's: not written
  volume->Hash = volume->computeHash();
  m_scene.volumes = {volume};
  m_buffer->update(m_scene);

  // Bytes 304 to 331 mean different things per type: 304 is Scattering here but
  // MediaTransitionRange for two media, and 320 is half of Size.x here but MediaA's ClipRange
  // there. Byte 312 belongs to the other type alone and must stay 0 although MediaA.Phase was set
  // to 9.
  std::vector<RecordField> f = {intField(0, 1, "Enabled"),
                                intField(80, 2, "Type"),
                                intField(84, 4, "Orientation"),
                                intField(96, 1, "Noise Enabled"),
                                intField(100, 1, "Gradient Enabled"),
                                floatField(176, 3.0, "Octaves"),
                                floatField(180, 2.5, "Lacunarity"),
                                floatField(184, 0.5, "Persistence"),
                                floatField(188, 0.25, "AnimSpeed"),
                                floatField(192, 8.0, "TimePeriod"),
                                floatField(284, 4.0, "MovementSpeed"),
                                floatField(288, 0.125, "LowClip"),
                                floatField(292, 0.875, "HighClip"),
                                floatField(296, 1.5, "Brightness"),
                                floatField(300, 0.75, "Contrast"),
                                floatField(304, 0.3, "Scattering"),
                                floatField(308, 0.6, "Phase"),
                                floatField(312, 0.0, "MediaA Phase (type 1 only)"),
                                intField(316, 0, "MediaA ClipEnabled (type 1 only)"),
                                floatField(320, 2.0, "Size x / 2"),
                                floatField(324, 3.0, "Size y / 2"),
                                floatField(328, 4.0, "Size z / 2"),
                                floatField(352, 0.0, "transition plane (type 1 only)")};
  // The matrix starts at 16 rather than 4 because shader block layouts align a mat4 to 16 bytes;
  // its 64 bytes then end at 80, where the type follows.
  addMat4(f, 16, volume->Transform, "Transform");
  // inverse(translate(10, 0, 0) * scale(2)).
  const glm::mat4 noise(glm::vec4(0.5f, 0, 0, 0), glm::vec4(0, 0.5f, 0, 0), glm::vec4(0, 0, 0.5f, 0),
                        glm::vec4(-5, 0, 0, 1));
  // The upload is the world-to-noise direction: x becomes 0.5 x - 5, so the noise origin at world
  // x = 10 maps to 0.
  addMat4(f, 112, noise, "noise matrix");
  // The 3x3 orientation is widened to 4x4 and, unlike the noise transform, not inverted. A quarter
  // turn about z is not symmetric, so a transposed or inverted upload would fail here.
  const glm::mat4 movement(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
  addMat4(f, 208, movement, "movement matrix");
  // The vector takes 12 bytes from 272, and MovementSpeed fills the fourth slot at 284.
  addVec3(f, 272, 1, 0.5, 0.25, "MovementVector");
  test::expectFields(test::readBuffer(m_buffer->getVolumeBuffer()), 0, f, 1e-6);
}

TEST_F(PrydenVolumeBufferGLTest, TwoMediaRecordHoldsBothMediaAndTheTransitionPlane) {
  auto volume = makeVolume(1, shared::VolumeObject::TwoMediaType, 0.0f);
  // Up is +Z for orientation 4; the transform turns +Z into -X and moves the origin to (5, 1, 2).
  volume->Transform = glm::translate(glm::mat4(1.0f), glm::vec3(5, 1, 2)) *
                      glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(0, 1, 0)) *
                      glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
  volume->Orientation = 4;
  volume->MediaTransitionRange = 2.5f;
  volume->MediaA = {0.1f, 0.2f, true, 0.3f};
  volume->MediaB = {0.4f, 0.5f, false, 0.6f};
  volume->Size = glm::vec3(4, 6, 8);  // the single medium's: not written
  volume->Hash = volume->computeHash();
  m_scene.volumes = {volume};
  m_buffer->update(m_scene);

  // The plane satisfies n . p + d = 0. With n = (-1, 0, 0) and the origin at (5, 1, 2), d = -(-1 *
  // 5) = 5. The normal has length 1 even though the transform scales by 3.
  std::vector<RecordField> f = {floatField(304, 2.5, "MediaTransitionRange"),
                                floatField(308, 0.1, "MediaA Scattering"),
                                floatField(312, 0.2, "MediaA Phase"),
                                intField(316, 1, "MediaA ClipEnabled"),
                                floatField(320, 0.3, "MediaA ClipRange"),
                                floatField(324, 0.4, "MediaB Scattering"),
                                floatField(328, 0.5, "MediaB Phase"),
                                intField(332, 0, "MediaB ClipEnabled"),
                                floatField(336, 0.6, "MediaB ClipRange"),
                                floatField(352, -1.0, "plane normal x"),
                                floatField(356, 0.0, "plane normal y"),
                                floatField(360, 0.0, "plane normal z"),
                                floatField(364, 5.0, "plane distance: -n . t"),
                                intField(96, 0, "Noise Enabled")};
  // Neither matrix was set on this volume, yet both are written as identity rather than left zero.
  addMat4(f, 112, glm::mat4(1.0f), "noise matrix without a noise transform");
  addMat4(f, 208, glm::mat4(1.0f), "movement matrix without an orientation");
  test::expectFields(test::readBuffer(m_buffer->getVolumeBuffer()), 0, f, 1e-6);
}

TEST_F(PrydenVolumeBufferGLTest, RebuildsOnlyWhenTheVolumeHashesChange) {
  auto volume = makeVolume(1, shared::VolumeObject::SingleMediumType, 0.0f);
  m_scene.volumes = {volume};
  m_buffer->update(m_scene);
  // Overwrites the record's type directly in GL, behind the class's back. Any upload replaces it
  // with a real type, so a surviving sentinel proves that update() wrote nothing.
  const auto mark = [&] {
    const std::int32_t sentinel = -777;
    glNamedBufferSubData(m_buffer->getVolumeBuffer(), 80, 4, &sentinel);
  };
  // Asks for the buffer name on each call, so the check still holds if a rebuild replaced the
  // buffer object.
  const auto isMarked = [&] { return test::readAt<std::int32_t>(test::readBuffer(m_buffer->getVolumeBuffer()), 80) == -777; };
  mark();
  m_buffer->update(m_scene);
  EXPECT_TRUE(isMarked()) << "same hashes: no upload";

  // Same identifier but a new object with other content, so the rebuild has to follow from the
  // hash and not from the id.
  auto changed = makeVolume(1, shared::VolumeObject::SingleMediumType, 5.0f);
  changed->Scattering = 0.9f;
  changed->Hash = changed->computeHash();
  m_scene.volumes = {changed};
  m_buffer->update(m_scene);
  EXPECT_FALSE(isMarked());
  EXPECT_EQ(m_buffer->getVolumes().front(), changed);

  // Switching the only volume off leaves names without storage and no volumes to index.
  auto off = std::make_shared<shared::VolumeObject>(*changed);
  // The hash is not recomputed after this edit, so update() has to notice that the set of enabled
  // volumes went from one to none.
  off->Enabled = false;
  m_scene.volumes = {off};
  m_buffer->update(m_scene);
  EXPECT_EQ(m_buffer->getVolumeCount(), 0);
  ASSERT_NE(m_buffer->getVolumeBuffer(), 0u);
  // glIsBuffer is true only once a buffer object exists behind the name; a name merely reserved by
  // glGenBuffers would not pass.
  EXPECT_EQ(glIsBuffer(m_buffer->getVolumeBuffer()), GL_TRUE);
  EXPECT_EQ(test::bufferParameter(m_buffer->getVolumeBuffer(), GL_BUFFER_SIZE), 0);
  EXPECT_EQ(test::bufferParameter(m_buffer->getGradientBuffer(), GL_BUFFER_SIZE), 0);
}

// An empty scene has no hashes, just like a buffer never updated, so a comparison of hashes alone
// would skip this first update and leave both names 0.
TEST_F(PrydenVolumeBufferGLTest, FirstUpdateOfAnEmptySceneCreatesNames) {
  EXPECT_EQ(m_buffer->getVolumeBuffer(), 0u);
  m_buffer->update(m_scene);
  EXPECT_NE(m_buffer->getVolumeBuffer(), 0u);
  EXPECT_NE(m_buffer->getGradientBuffer(), 0u);
  EXPECT_EQ(m_buffer->getVolumeCount(), 0);
}

TEST_F(PrydenVolumeBufferGLTest, NoiseOfZeroScaleStaysInWorldSpace) {
  auto volume = makeVolume(1, shared::VolumeObject::SingleMediumType, 0.0f);
  volume->NoiseEnabled = true;
  volume->NoiseTransform = glm::mat4(1.0f);
  // A zero scale collapses the noise matrix to determinant 0, which has no inverse; the identity
  // is uploaded instead and a warning logged.
  volume->Scale = 0.0f;
  volume->Hash = volume->computeHash();
  m_scene.volumes = {volume};
  // Has to exist before update(), since the warning is issued during that call.
  kalvo::test::LogCapture log;
  m_buffer->update(m_scene);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "cannot be inverted; using the identity")) << log.text();
  std::vector<RecordField> f;
  addMat4(f, 112, glm::mat4(1.0f), "noise matrix");
  test::expectFields(test::readBuffer(m_buffer->getVolumeBuffer()), 0, f);
}

}  // namespace
}  // namespace pryden
