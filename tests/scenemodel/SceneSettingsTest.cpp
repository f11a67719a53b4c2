/*
 * Checks how SceneSettings is read from JSON, written back and hashed. The reading tests build
 * small documents around a "Scene" object and separate three outcomes: null when the id string is
 * missing, defaults for absent or ignored members, and an exception for malformed input. The
 * writing tests send the record from fullScene through writeSceneSettings and parseSceneSettings
 * and compare both ends. The hash tests fix which members count and the order in which they are
 * combined, because a peer has to arrive at the same value.
 */
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneSettingsJson.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using quillo::data::uuidFromString;
using test::expectJsonError;
using test::parseJson;

constexpr const char* sceneUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* documentUuid = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// The argument has to be a complete JSON value with its own braces, as it is spliced in unchanged:
// {"Id": "x"} becomes {"Scene": {"Id": "x"}}. The result may be null, so it needs an assertion
// before its members are read.
std::shared_ptr<SceneSettings> parseInner(const std::string& inner) {
  return parseSceneSettings(parseJson(R"({"Scene": )" + inner + "}"));
}

// The scene and background values differ from those DefaultsFromAnIdOnly expects, so a member lost
// on the way shows up. sourceToolTag and unitMillimetres keep their defaults; tests that need
// other values set them.
SceneSettings fullScene() {
  SceneSettings s(uuidFromString(sceneUuid));
  // The accented letter is one UTF-16 unit but two UTF-8 bytes; the emoji needs a surrogate pair
  // and four bytes, so a conversion that works unit by unit would break on it.
  s.name = u"Sz\u00e8ne \U0001F600";
  s.renderTarget = 3;
  s.previewMaterialId = 44;
  s.documentSceneId = uuidFromString(documentUuid);
  s.sourceToolId = "Cinema 4D";
  s.sourceToolMajorVersion = 23;
  s.sourceToolMinorVersion = 1;
  s.sourceToolPatchVersion = 5;
  s.backgroundColor = {0.1f, 0.2f, 0.3f};
  s.backgroundOpacity = 0.5f;
  s.hasBackgroundObject = true;
  s.backgroundName = "Backdrop";
  s.backgroundTexture = "backdrop.png";
  s.backgroundMaterial.MaterialId = 8;
  s.backgroundMaterial.TilingU = 2.0f;
  s.backgroundMaterial.ProjCamera.zoom = 4.0f;
  return s;
}

TEST(SceneSettingsTest, DefaultsFromAnIdOnly) {
  const auto s = parseInner(std::string(R"({"Id": ")") + sceneUuid + "\"}");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, uuidFromString(sceneUuid));
  EXPECT_TRUE(s->name.empty());
  EXPECT_EQ(s->renderTarget, 0);
  EXPECT_EQ(s->previewMaterialId, quillo::data::nullIdentifier);
  EXPECT_EQ(s->documentSceneId, quillo::data::nilUuid());
  EXPECT_EQ(s->sourceToolTag, 0);
  EXPECT_EQ(s->sourceToolId, "?");
  EXPECT_EQ(s->sourceToolMajorVersion, -1);
  EXPECT_EQ(s->sourceToolMinorVersion, -1);
  EXPECT_EQ(s->sourceToolPatchVersion, -1);
  EXPECT_EQ(s->backgroundColor, glm::vec3(0.0f));
  EXPECT_EQ(s->backgroundOpacity, 1.0f);
  EXPECT_FALSE(s->hasBackgroundObject);
  EXPECT_TRUE(s->backgroundName.empty());
  EXPECT_TRUE(s->backgroundTexture.empty());
  EXPECT_EQ(s->backgroundMaterial.computeHash(), MaterialAssignmentSettings{}.computeHash());
}

TEST(SceneSettingsTest, NoRecordWithoutAnIdString) {
  // An absent Id, a numeric one, a Scene that is itself a string and a document without Scene all
  // give null without an exception. An Id that is a string but no UUID throws instead, see
  // ReaderErrors.
  const char* cases[] = {
      R"({"Scene": {"Name": "A"}})",
      R"({"Scene": {"Id": 5, "Name": "A"}})",
      R"({"Scene": {}})",
      R"({"Scene": "0f8fad5b-d9cb-469f-a165-70867728950e"})",
      R"({"Camera": {"Id": "x"}})",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(parseSceneSettings(parseJson(json)), nullptr);
  }
  EXPECT_EQ(parseSceneSettings(std::string_view{}), nullptr);
}

TEST(SceneSettingsTest, PartialObjects) {
  // Holds the member without braces, so each case can append further members after a comma and
  // close the object itself.
  const std::string id = std::string(R"("Id": ")") + sceneUuid + "\"";
  const struct {
    const char* name;
    std::string json;
    std::function<void(const SceneSettings&)> check;
  } cases[] = {
      {"document id of another type is ignored", "{" + id + R"(, "DocumentSceneId": 7})",
       [](const SceneSettings& s) { EXPECT_EQ(s.documentSceneId, quillo::data::nilUuid()); }},
      {"document id", "{" + id + R"(, "DocumentSceneId": ")" + documentUuid + "\"}",
       [](const SceneSettings& s) { EXPECT_EQ(s.documentSceneId, uuidFromString(documentUuid)); }},
      {"wide name", "{" + id + ", \"Name\": \"Sz\xc3\xa8ne\"}",
       [](const SceneSettings& s) { EXPECT_EQ(s.name, u"Sz\u00e8ne"); }},
      {"unknown render target kept", "{" + id + R"(, "RenderTarget": 7})",
       [](const SceneSettings& s) {
         EXPECT_EQ(s.renderTarget, 7);
         EXPECT_FALSE(s.isMaterialPreview());
       }},
      {"source tool in part", "{" + id + R"(, "SourceTool": {"Id": "Blender", "MinorVersion": 2}})",
       [](const SceneSettings& s) {
         EXPECT_EQ(s.sourceToolId, "Blender");
         EXPECT_EQ(s.sourceToolMajorVersion, -1);
         EXPECT_EQ(s.sourceToolMinorVersion, 2);
       }},
      {"background members read whatever the flag holds",
       "{" + id + R"(, "Background": {"Opacity": 0.25, "BackgroundName": "b", "Material": {"MaterialId": 3}}})",
       [](const SceneSettings& s) {
         EXPECT_EQ(s.backgroundOpacity, 0.25f);
         EXPECT_FALSE(s.hasBackgroundObject);
         EXPECT_EQ(s.backgroundName, "b");
         EXPECT_EQ(s.backgroundMaterial.MaterialId.value, 3u);
       }},
      {"background material of another type is ignored", "{" + id + R"(, "Background": {"Material": 4}})",
       [](const SceneSettings& s) { EXPECT_FALSE(s.backgroundMaterial.MaterialId.isValid()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = parseInner(c.json);
    ASSERT_NE(s, nullptr);
    c.check(*s);
  }
}

TEST(SceneSettingsTest, ReaderErrors) {
  const std::string id = std::string(R"("Id": ")") + sceneUuid + "\"";
  // A wrong type raises an error for these members, whereas PartialObjects shows it being skipped
  // for DocumentSceneId and Material. In the Color row X is a proper number, so the error comes
  // from a component that is absent: a colour cannot be given in part.
  const struct {
    std::string json;
    const char* message;
  } jsonErrors[] = {
      {"{" + id + R"(, "Name": 5})", "not a string"},
      {"{" + id + R"(, "RenderTarget": "1"})", "not a number"},
      {"{" + id + R"(, "SourceTool": {"MajorVersion": true}})", "not a number"},
      {"{" + id + R"(, "Background": {"Color": {"X": 1}}})", "not a number"},
      {"{" + id + R"(, "Background": {"HasBackgroundObject": 1}})", "not a boolean"},
      {"{" + id + R"(, "Background": {"Material": {"TilingV": "x"}}})", "not a number"},
  };
  for (const auto& c : jsonErrors) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseInner(c.json); }, c.message);
  }
  for (const char* json : {R"({"Id": "not-a-uuid"})", R"({"Id": "x", "DocumentSceneId": "y"})"}) {
    SCOPED_TRACE(json);
    EXPECT_THROW((void)parseInner(json), std::runtime_error);
  }
  // The Id is valid here, so the exception can only come from DocumentSceneId; in the loop above
  // the Id is already malformed.
  EXPECT_THROW((void)parseInner("{" + id + R"(, "DocumentSceneId": "12"})"), std::runtime_error);
}

TEST(SceneSettingsTest, RoundTrip) {
  const SceneSettings s = fullScene();
  const auto text = writeSceneSettings(s).serialize();
  const auto back = parseSceneSettings(std::string_view(text));
  ASSERT_NE(back, nullptr);
  // Equal text shows that the reader kept what the writer put out. The hash check below cannot
  // replace this, as renderTarget and previewMaterialId do not enter the hash.
  EXPECT_EQ(writeSceneSettings(*back).serialize(), text);
  EXPECT_EQ(back->name, s.name);
  EXPECT_EQ(back->documentSceneId, s.documentSceneId);
  EXPECT_EQ(back->backgroundMaterial.ProjCamera.zoom, 4.0f);
  EXPECT_EQ(back->computeHash(), s.computeHash());

  // Without a background object the object's members still travel, so the record and its hash
  // survive the round trip.
  SceneSettings noObject = fullScene();
  noObject.hasBackgroundObject = false;
  const auto kept = parseSceneSettings(writeSceneSettings(noObject));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->backgroundName, "Backdrop");
  EXPECT_EQ(kept->computeHash(), noObject.computeHash());
}

// The scene unit travels and enters the hash only when it is not the centimetre every scene so far
// was sent in, so those keep their form and hash.
TEST(SceneSettingsTest, TheSceneUnitTravelsOnlyWhenItIsNotCentimetres) {
  const SceneSettings centimetres = fullScene();
  // fullScene leaves the unit alone, so 10 mm, one centimetre, is the default; a metre is 1000.
  EXPECT_EQ(centimetres.unitMillimetres, 10.0f);
  EXPECT_EQ(writeSceneSettings(centimetres).serialize().find("UnitMillimetres"), std::string::npos);
  SceneSettings metres = fullScene();
  metres.unitMillimetres = 1000.0f;
  EXPECT_NE(metres.computeHash(), centimetres.computeHash());
  const auto back = parseSceneSettings(writeSceneSettings(metres));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->unitMillimetres, 1000.0f);
  EXPECT_EQ(back->computeHash(), metres.computeHash());
  const auto read = parseInner(R"({"Id": "0f8fad5b-d9cb-469f-a165-70867728950e", "UnitMillimetres": 1})");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->unitMillimetres, 1.0f);
}

TEST(SceneSettingsTest, HashGates) {
  using Change = std::function<void(SceneSettings&)>;
  const struct {
    const char* name;
    Change change;
    // True when the change must leave the hash as it was. That holds for the render target and the
    // preview material, so comparing hashes does not reveal a change to either of them.
    bool equal;
  } cases[] = {
      {"render target", [](SceneSettings& s) { s.renderTarget = 1; }, true},
      {"preview material", [](SceneSettings& s) { s.previewMaterialId = 9; }, true},
      {"background material content", [](SceneSettings& s) { s.backgroundMaterial.OffsetU = 0.5f; }, false},
      {"background material camera", [](SceneSettings& s) { s.backgroundMaterial.ProjCamera.nearPlane = 1.0f; }, false},
      {"name", [](SceneSettings& s) { s.name = u"other"; }, false},
      {"source tool tag", [](SceneSettings& s) { s.sourceToolTag = 1; }, false},
      {"source tool patch", [](SceneSettings& s) { s.sourceToolPatchVersion = 6; }, false},
      {"document id", [](SceneSettings& s) { s.documentSceneId = quillo::data::nilUuid(); }, false},
      {"background colour", [](SceneSettings& s) { s.backgroundColor.g = 1.0f; }, false},
      {"background object flag", [](SceneSettings& s) { s.hasBackgroundObject = false; }, false},
  };
  const SceneSettings base = fullScene();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy; if changes added up, the rows after the first hashed
    // change would no longer test their own member.
    SceneSettings changed = base;
    c.change(changed);
    EXPECT_EQ(changed.computeHash() == base.computeHash(), c.equal);
  }
}

TEST(SceneSettingsTest, HashChainMatchesAWindowsPeer) {
  using quillo::data::hashCombine;
  using quillo::data::hashCombineBytes;
  SceneSettings s(uuidFromString(sceneUuid));
  s.name = u"A\u00e8\U0001F600";
  // The chain as a peer computes it, the name as its four UTF-16 code units, little-endian.
  const unsigned char units[] = {0x41, 0x00, 0xe8, 0x00, 0x3d, 0xd8, 0x00, 0xde};
  std::uint64_t expected = 0;
  // The order of the steps is part of the result: the colour comes last, after the material's
  // hash, and not beside the opacity. There is no step for renderTarget and previewMaterialId, nor
  // for the unit, which is at its default here.
  hashCombineBytes(expected, s.id.data, 16);
  hashCombineBytes(expected, s.documentSceneId.data, 16);
  hashCombineBytes(expected, units, sizeof(units));
  hashCombine(expected, std::int32_t{0});
  hashCombine(expected, std::string_view("?"));
  for (int i = 0; i < 3; ++i) {
    hashCombine(expected, std::int32_t{-1});
  }
  hashCombine(expected, 1.0f);
  hashCombine(expected, false);
  hashCombine(expected, MaterialAssignmentSettings{}.computeHash());
  hashCombine(expected, glm::vec3(0.0f));
  EXPECT_EQ(s.computeHash(), expected);
}

TEST(SceneSettingsTest, RenderTargetNamesAndQueues) {
  const struct {
    std::int32_t target;
    const char* name;
    bool preview;
  } cases[] = {{0, "Undefined", false},       {1, "MaterialPreview", true}, {2, "EditorViewport", false},
               {3, "LiveMode", false},        {4, "RenderOutput", false},   {7, "UNHANDLED-VALUE", false},
               {-1, "UNHANDLED-VALUE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    SceneSettings s(quillo::data::nilUuid());
    s.renderTarget = c.target;
    // Any integer is accepted: -1 and 7 lie on either side of the named range 0 to 4 and share one
    // fallback name. The comparison is by characters, not by pointer.
    EXPECT_STREQ(sceneRenderTargetName(c.target), c.name);
    EXPECT_EQ(s.isMaterialPreview(), c.preview);
  }
}

}  // namespace
}  // namespace pryden::shared
