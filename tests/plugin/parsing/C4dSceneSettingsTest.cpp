/*
 * Checks how scene settings and material assignments are filled from host data. Two tests call
 * initializeC4d directly on a settings object, two call readTextureTag repeatedly on one tag while
 * changing its container, and the last three run a whole parse over background objects and read
 * the result from the scene description. The answers of the fixture's queries and material reader
 * have to be in place before the call under test. The reader also records its requests, which
 * shows which backgrounds were really read.
 */
#include "plugin/parsing/C4dSceneSettings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "detail/ParseTest.h"
#include "host/nodes/CameraObject.h"
#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "scenemodel/MaterialAssignmentSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using quillo::logging::Level;
using shared::MaterialAssignmentSettings;

class C4dSceneSettingsTest : public test::ParseTest {
protected:
  // A background object carrying a texture tag of a new material; its textures are what the reader
  // hands out for it.
  BaseObject* addBackground(const String& name, const std::string& diffuse, const std::string& emissive = {}) {
    // The material's name is the object's name plus a suffix, so a test can tell which of the two
    // reaches backgroundName: the object "Glowing" yields "Glowing material".
    BaseMaterial* material = doc.addMaterial(kMaterialStandard, name + " material");
    services.reader->textures[material] = {diffuse, emissive};
    BaseObject* background = doc.addObject(kObjectBackground, name);
    TextureTag* tag = doc.addTextureTag(*background, material);
    // Host projection 8 becomes 9 in the assignment, which is the value the background tests below
    // expect.
    tag->SetParameter(DescID(kTextureProjection), GeData(Int32(8)));
    return background;
  }
  const shared::SceneSettings& sceneSettings() const { return description.getSceneSettings(); }
};

TEST_F(C4dSceneSettingsTest, TheSourceToolColourModeNameAndBackgroundColour) {
  // The version splits at the thousands: 21200 / 1000 = 21 is the major part and the remainder 200
  // the minor one, which leaves 0 for the patch.
  HostFacts::instance().setVersion(21200);
  BaseContainer videoPost;
  // Key 1006 supplies the background colour and key 1040 its opacity.
  videoPost.SetVector(1006, Vector(0.5, 0.25, 1.0));
  videoPost.SetFloat(1040, 0.75);
  queries->settings = &videoPost;
  // With the linear workflow off the colour mode is 2 and the background is raised to the power
  // 2.2 per channel: 0.5 becomes about 0.218, 0.25 about 0.047, and 1.0 stays 1.0.
  doc.document()->GetDataInstance()->SetInt32(kDocumentLinearWorkflow, 0);

  shared::SceneSettings settings{quillo::data::nilUuid()};
  initializeC4d(io, settings, 3);
  EXPECT_EQ(settings.renderTarget, 3);
  EXPECT_EQ(settings.sourceToolId, "c4d");
  EXPECT_EQ(settings.sourceToolMajorVersion, 21);
  EXPECT_EQ(settings.sourceToolMinorVersion, 200);
  EXPECT_EQ(settings.sourceToolPatchVersion, 0);
  EXPECT_EQ(settings.colorMode, 2);
  EXPECT_EQ(settings.name, u"Untitled");
  EXPECT_EQ(settings.backgroundColor, glm::vec3(std::pow(0.5f, 2.2f), std::pow(0.25f, 2.2f), 1.0f)) << "linear";
  EXPECT_EQ(settings.backgroundOpacity, 0.75f);

  // Linear workflow on and the profile switch at 0 give mode 1, where the same video post colour
  // passes through without the 2.2 power.
  doc.document()->GetDataInstance()->SetInt32(kDocumentLinearWorkflow, 1);
  doc.document()->GetDataInstance()->SetInt32(kDocumentColorProfileSwitch, 0);
  shared::SceneSettings colorMode1{quillo::data::nilUuid()};
  initializeC4d(io, colorMode1, 2);
  EXPECT_EQ(colorMode1.colorMode, 1);
  EXPECT_EQ(colorMode1.backgroundColor, glm::vec3(0.5f, 0.25f, 1.0f)) << "kept as it is";

  // The render target comes from the argument and the tool version from HostFacts, so both are
  // filled even without a document. The name has no source then and stays empty.
  SceneParseIO withoutDocument;
  shared::SceneSettings bare{quillo::data::nilUuid()};
  initializeC4d(withoutDocument, bare, 1);
  EXPECT_EQ(bare.renderTarget, 1);
  EXPECT_EQ(bare.colorMode, 2) << "the default without a document";
  EXPECT_EQ(bare.sourceToolMajorVersion, 21);
  EXPECT_TRUE(bare.name.empty());
}

TEST_F(C4dSceneSettingsTest, WithoutTheVideoPostsSettingsTheBackgroundKeepsItsDefaults) {
  kalvo::test::LogCapture log;
  shared::SceneSettings settings{quillo::data::nilUuid()};
  // queries->settings is not set in this test, so the background step logs a warning and leaves
  // colour and opacity as the constructor made them.
  initializeC4d(io, settings, 4);
  EXPECT_TRUE(log.contains(Level::Warning, "Unable to get render-settings for parsing background settings"));
  const shared::SceneSettings defaults{quillo::data::nilUuid()};
  EXPECT_EQ(settings.backgroundColor, defaults.backgroundColor);
  EXPECT_EQ(settings.backgroundOpacity, defaults.backgroundOpacity);
  EXPECT_EQ(settings.name, u"Untitled") << "what comes before the settings is still filled";
}

TEST_F(C4dSceneSettingsTest, TextureTagProjectionsAndValues) {
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  TextureTag* tag = doc.addTextureTag(*object, doc.addMaterial(kMaterialStandard, "Mat"));
  MaterialAssignmentSettings assignment;
  // Indexed by the host's projection value: 0 becomes 2, 3 becomes 4, 8 becomes 9. The mapping
  // cannot be inverted, because host values 6 and 9 both become 1.
  const std::int32_t expected[] = {2, 3, 6, 4, 7, 8, 1, 10, 9, 1};
  for (Int32 host = 0; host < 10; ++host) {
    SCOPED_TRACE(host);
    tag->SetParameter(DescID(kTextureProjection), GeData(host));
    parser.readTextureTag(assignment, tag);
    EXPECT_EQ(assignment.Projection, expected[host]);
  }

  // The six floats all differ, so mixing up two keys, such as tiling (1014, 1015) with repeat
  // (1201, 1202), fails a check.
  BaseContainer& data = *tag->GetDataInstance();
  data.SetFloat(1014, 2.0);
  data.SetFloat(1015, 3.0);
  data.SetFloat(1000, 0.25);
  data.SetFloat(1001, 0.5);
  data.SetFloat(1201, 4.0);
  data.SetFloat(1202, 5.0);
  data.SetInt32(1007, 0);
  data.SetInt32(1008, 0);
  data.SetVector(1011, Vector(1, 2, 3));
  data.SetVector(1012, Vector(4, 5, 6));
  data.SetVector(1013, Vector(0.1, 0.2, 0.3));
  parser.readTextureTag(assignment, tag);
  EXPECT_EQ(assignment.TilingU, 2.0f);
  EXPECT_EQ(assignment.TilingV, 3.0f);
  EXPECT_EQ(assignment.OffsetU, 0.25f);
  EXPECT_EQ(assignment.OffsetV, 0.5f);
  EXPECT_EQ(assignment.RepeatU, 4.0f);
  EXPECT_EQ(assignment.RepeatV, 5.0f);
  EXPECT_FALSE(assignment.TileEnabled);
  EXPECT_FALSE(assignment.SeamlessRepeat);
  EXPECT_EQ(assignment.Position, glm::vec3(1, 2, 3)) << "as the host stores it";
  EXPECT_EQ(assignment.Size, glm::vec3(4, 5, 6));
  EXPECT_EQ(assignment.Rotation, glm::vec3(0.1f, 0.2f, 0.3f));

  // The expected ratio is film aspect times scale, with a missing factor counting as 1: 2.0 * 0.5
  // = 1.0, 3.0 alone stays 3.0, 2.0 alone stays 2.0, and neither gives 1.0.
  const struct {
    std::optional<double> film;
    std::optional<double> scale;
    float expected;
  } aspects[] = {{2.0, 0.5, 1.0f}, {std::nullopt, 3.0, 3.0f}, {2.0, std::nullopt, 2.0f}, {std::nullopt, std::nullopt, 1.0f}};
  for (const auto& a : aspects) {
    // Both keys are removed first because the container is shared by all rows; otherwise the
    // second row would still see the film value 2.0 of the first.
    data.RemoveData(1018);
    data.RemoveData(1020);
    if (a.film) {
      data.SetFloat(1018, *a.film);
    }
    if (a.scale) {
      data.SetFloat(1020, *a.scale);
    }
    parser.readTextureTag(assignment, tag);
    EXPECT_EQ(assignment.FilmAspectRatio, a.expected);
  }

  const MaterialAssignmentSettings defaults;
  // The assignment still carries the values of the earlier reads, such as a TilingU of 2.0, so a
  // null tag has to reset it and not just return.
  parser.readTextureTag(assignment, nullptr);
  EXPECT_EQ(assignment.TilingU, defaults.TilingU) << "no tag: every default";
  EXPECT_EQ(assignment.Projection, defaults.Projection);
}

TEST_F(C4dSceneSettingsTest, ACameraLinkGivesTheProjectionCameraAtTheRenderResolution) {
  queries->renderResolution = {1920, 1080};
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  TextureTag* tag = doc.addTextureTag(*object, doc.addMaterial(kMaterialStandard, "Mat"));
  BaseObject* projector = doc.addObject(kObjectCamera, "Projector");
  // Has to run after the projector is added, since the checks below need that camera to have an
  // assigned id.
  C4dSceneParser::assignPrydenData(doc.document(), false, options);
  MaterialAssignmentSettings assignment;
  parser.readTextureTag(assignment, tag);
  const MaterialAssignmentSettings defaults;
  EXPECT_EQ(assignment.ProjCamera.id, defaults.ProjCamera.id) << "an empty link";
  EXPECT_EQ(assignment.OutputAspectRatio, 1.0f);

  // A linked camera also switches OutputAspectRatio from 1.0 to that of the render resolution,
  // 1920 / 1080, about 1.78.
  tag->GetDataInstance()->SetLink(1017, projector);
  parser.readTextureTag(assignment, tag);
  EXPECT_EQ(assignment.ProjCamera.getName(), "Projector");
  EXPECT_EQ(assignment.ProjCamera.id, PrydenIdUtils::getId(projector));
  EXPECT_TRUE(assignment.ProjCamera.id.isAssigned());
  EXPECT_EQ(assignment.OutputAspectRatio, 1920.0f / 1080.0f);
  EXPECT_NE(assignment.ProjCamera.hash, 0u);

  DocumentBuilder other;
  BaseObject* elsewhere = other.addObject(kObjectCamera, "Elsewhere");
  // The previous read left the projector in the same assignment, so this link must clear the
  // camera again, not merely be skipped.
  tag->GetDataInstance()->SetLink(1017, elsewhere);
  parser.readTextureTag(assignment, tag);
  EXPECT_EQ(assignment.ProjCamera.id, defaults.ProjCamera.id) << "a camera of another document";
}

TEST_F(C4dSceneSettingsTest, TheFirstTexturedBackgroundWinsAndOneWithoutTextureOnlyNamesItself) {
  // Creation order is document order and decides the result: "Plain" has no texture and leaves the
  // search open, "Glowing" ends it, and "Later" comes too late although it has a diffuse texture.
  addBackground("Plain", "");
  BaseObject* glowing = addBackground("Glowing", "", "glow.png");
  addBackground("Later", "later.png");
  kalvo::test::LogCapture log;
  ASSERT_TRUE(parser.parse());
  EXPECT_TRUE(log.contains(Level::Info, "Found background object: Glowing"));
  EXPECT_TRUE(log.contains(Level::Info, "Found background object: Later")) << "found, but no longer taken";

  const shared::SceneSettings& settings = sceneSettings();
  EXPECT_TRUE(settings.hasBackgroundObject);
  // "Plain" was read first and had set its own name, so this also shows that the textured
  // background overwrites what an untextured one left behind.
  EXPECT_EQ(settings.backgroundName, "Glowing material");
  EXPECT_EQ(settings.backgroundTexture, "glow.png") << "the emissive texture without a diffuse one";
  BaseMaterial* glowingMaterial = static_cast<TextureTag*>(glowing->GetTag(kTagTexture))->GetMaterial();
  EXPECT_EQ(settings.backgroundMaterial.MaterialId, PrydenIdUtils::getId(glowingMaterial));
  EXPECT_EQ(settings.backgroundMaterial.Projection, 9);
  // Hash must match the final contents: a field that goes into computeHash() and changes after
  // Hash is stored would break this.
  EXPECT_EQ(settings.backgroundMaterial.Hash, settings.backgroundMaterial.computeHash());
  for (const auto& request : services.reader->requests) {
    EXPECT_TRUE(request.force);
    EXPECT_FALSE(request.shaderImages);
  }
  // "Later" causes no request, so its material is not even read once a textured background has
  // been taken.
  ASSERT_EQ(services.reader->requests.size(), 2u) << "the plain and the glowing one's materials";

}

TEST_F(C4dSceneSettingsTest, ABackgroundWithoutTextureSetsNameAndAssignmentButIsNoBackgroundObject) {
  addBackground("Plain", "");
  // With no textured background to follow, the name and assignment of the untextured one remain,
  // while hasBackgroundObject stays false. Code that wants a usable background must test that
  // flag, not the name.
  ASSERT_TRUE(parser.parse());
  EXPECT_FALSE(sceneSettings().hasBackgroundObject);
  EXPECT_EQ(sceneSettings().backgroundName, "Plain material");
  EXPECT_TRUE(sceneSettings().backgroundTexture.empty());
  EXPECT_TRUE(sceneSettings().backgroundMaterial.MaterialId.isAssigned());
  EXPECT_EQ(sceneSettings().backgroundMaterial.Projection, 9);
}

TEST_F(C4dSceneSettingsTest, ABackgroundWithoutMaterialOrNotRenderedIsNotTaken) {
  // "Bare" has no texture tag, so it is found and logged but yields neither a name nor a request
  // to the reader.
  doc.addObject(kObjectBackground, "Bare");
  BaseObject* off = addBackground("Off", "off.png");
  // Render mode off and a cleared deform mode each exclude a background before it is logged as
  // found, even though both carry a usable texture.
  off->SetRenderMode(kModeOff);
  BaseObject* disabled = addBackground("Disabled", "disabled.png");
  disabled->SetDeformMode(false);
  kalvo::test::LogCapture log;
  ASSERT_TRUE(parser.parse());
  EXPECT_TRUE(log.contains(Level::Info, "Found background object: Bare"));
  EXPECT_FALSE(log.contains("Found background object: Off"));
  EXPECT_FALSE(log.contains("Found background object: Disabled"));
  EXPECT_FALSE(sceneSettings().hasBackgroundObject);
  EXPECT_TRUE(sceneSettings().backgroundName.empty());
  EXPECT_TRUE(services.reader->requests.empty());
}

}  // namespace
}  // namespace pryden
