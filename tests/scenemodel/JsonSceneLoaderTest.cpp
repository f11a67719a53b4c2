/*
 * Runs the scene loader on real folders and checks both the returned scene and the log. A
 * SceneFolder holds a minimal loadable scene; each test adds, replaces or removes files in it,
 * loads it and looks at what came out. The outcomes fall into three groups: a null scene with a
 * warning naming the cause, a scene that leaves out the bad part with a warning, and a scene that
 * skips an empty record silently. LogCapture is created before the load whose messages a test
 * examines, and its text is attached to many checks to explain a failure.
 */
#include "scenemodel/JsonSceneLoader.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "base/data/Text.h"
#include "detail/SceneFolder.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/VersionInformation.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

namespace fs = std::filesystem;
using kalvo::test::LogCapture;
using quillo::logging::Level;
using quillo::cg::Geometry;
using test::SceneFolder;

// The id handed to the loader, which becomes the scene's id. The id stored in SceneSetting.json is
// kept apart from it, in the scene settings.
const quillo::data::Uuid loadId = quillo::data::uuidFromString("0a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d");

// Returns null when the load fails, so callers assert on the pointer before they use the scene.
std::shared_ptr<SceneDescription> load(const SceneFolder& folder) {
  return JsonSceneLoader().load(folder.text(), loadId);
}

// Counts everything from Warning upwards, so an error also makes a load that should be quiet fail
// its test. This relies on the levels being ordered by severity.
bool hasWarnings(const LogCapture& capture) {
  for (const auto& message : capture.messages()) {
    if (message.level >= Level::Warning) {
      return true;
    }
  }
  return false;
}

// A mesh stores the array's hash combined into a chain that starts at 0, not the array's hash
// itself. Comparing with the plain array hash would therefore be wrong. An array that isn't there
// leaves its field at 0, without this step.
std::uint64_t chainOf(std::uint64_t arrayHash) {
  std::uint64_t hash = 0;
  quillo::data::hashCombine(hash, arrayHash);
  return hash;
}

// Accepted texture paths come back with links and dot segments resolved. The expected path must
// start from the folder in the same form, or the comparison would fail wherever the temporary
// directory is reached through a link.
fs::path canonicalFolder(const SceneFolder& folder) {
  return fs::weakly_canonical(folder.path());
}

TEST(JsonSceneLoader, LoadsTheExampleSceneCompletely) {
  const char* root = std::getenv("KALVO_TEST_DATA");
  // Stops the test at once if the variable is unset, since a null pointer can't be turned into a
  // path below.
  ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
  LogCapture capture;
  const auto scene = JsonSceneLoader().load((fs::path(root) / "data" / "scenes" / "anchor").string(), loadId);
  ASSERT_TRUE(scene) << capture.text();
  EXPECT_FALSE(hasWarnings(capture)) << capture.text();

  EXPECT_EQ(scene->getSceneId(), loadId);
  // The folder is compared in its lexically normal form, so a root given with dot segments or
  // doubled separators doesn't matter.
  EXPECT_EQ(fs::path(scene->getSourceFolder()), (fs::path(root) / "data" / "scenes" / "anchor").lexically_normal());
  EXPECT_EQ(quillo::data::wstringToString(scene->getSceneSettings().name), "eevee_anchor");
  EXPECT_EQ(scene->getSceneName(), "eevee_anchor");
  EXPECT_EQ(scene->getVersion().application, "Blender");
  ASSERT_TRUE(scene->getCamera());
  EXPECT_EQ(scene->getCamera()->id, quillo::data::Identifier{1});

  const auto& settings = *scene->getRenderSettings();
  EXPECT_EQ(settings.defaultShadowMapSize, 1024);
  EXPECT_TRUE(settings.ambientOcclusionEnabled);
  EXPECT_TRUE(settings.reflectionEnabled);
  EXPECT_TRUE(settings.bloomEnabled);
  EXPECT_TRUE(settings.superSamplingEnabled);
  EXPECT_EQ(settings.superSamplingPasses, 16);
  EXPECT_EQ(settings.environmentTexture, "");

  const auto& meshes = scene->getMeshes();
  EXPECT_EQ(meshes.size(), 31u);
  std::size_t triangles = 0;
  for (const auto& [id, mesh] : meshes) {
    SCOPED_TRACE(mesh->Name);
    EXPECT_EQ(id, mesh->id);
    const auto& geometry = mesh->geometry;
    // All four arrays must be there before the checks below dereference them. This ASSERT ends the
    // whole test, not just the turn of the loop.
    ASSERT_TRUE(geometry.getVertices() && geometry.getNormals() && geometry.getTexcoords() && geometry.getIndices());
    EXPECT_EQ(geometry.getNormalCount(), geometry.getVertexCount());
    EXPECT_EQ(geometry.getTexcoordCount(), geometry.getVertexCount());
    EXPECT_EQ(geometry.getIndexCount() % 3, 0u);
    // Each index must point at an existing vertex. The first one out of range ends the test, which
    // avoids a flood of messages from one bad array.
    for (const auto index : *geometry.getIndices()) {
      ASSERT_LT(index, geometry.getVertexCount());
    }
    EXPECT_EQ(mesh->VertexHash, chainOf(quillo::data::hashVec3Array(*geometry.getVertices())));
    EXPECT_EQ(mesh->NormalHash, chainOf(quillo::data::hashVec3Array(*geometry.getNormals())));
    EXPECT_EQ(mesh->TexcoordHash, chainOf(quillo::data::hashVec2Array(*geometry.getTexcoords())));
    EXPECT_EQ(mesh->IndexHash, chainOf(quillo::data::hashIndexArray(*geometry.getIndices())));
    EXPECT_TRUE(scene->getMaterials().contains(mesh->Material.MaterialId));
    triangles += geometry.getTriangleCount();
  }
  EXPECT_EQ(triangles, 51712u);

  EXPECT_EQ(scene->getMaterials().size(), 9u);
  EXPECT_EQ(scene->getInstances().size(), 31u);
  // An instance names its model by MeshId, not by the id that keys the mesh map, so the meshes
  // have to be searched. Several submeshes may share one MeshId, and one match is enough.
  for (const auto& [id, instance] : scene->getInstances()) {
    bool modelFound = false;
    for (const auto& [meshId, mesh] : meshes) {
      modelFound = modelFound || mesh->MeshId == instance->modelId;
    }
    EXPECT_TRUE(modelFound) << "instance " << id << " places model " << instance->modelId;
  }

  // Comparing the whole map checks the counts and also that no other light type occurs: 4 + 2 + 1
  // = 7 lights in total.
  std::map<std::int32_t, int> lightsByType;
  for (const auto& [id, light] : scene->getLights()) {
    ++lightsByType[light->type];
  }
  EXPECT_EQ(lightsByType, (std::map<std::int32_t, int>{{Light::typePoint, 4}, {Light::typeSpot, 2}, {Light::typeDirectional, 1}}));
}

// Shows the baseline for the other tests: the untouched folder loads without a warning, so
// whatever a later test reports comes from the files it changed. Lights, materials, meshes and
// instances may all be absent.
TEST(JsonSceneLoader, LoadsTheSmallestSceneWithACameraAndNoObjects) {
  SceneFolder folder;
  LogCapture capture;
  const auto scene = load(folder);
  ASSERT_TRUE(scene) << capture.text();
  EXPECT_FALSE(hasWarnings(capture)) << capture.text();
  EXPECT_EQ(scene->getSceneId(), loadId);
  EXPECT_EQ(quillo::data::uuidToString(scene->getSceneSettings().id), SceneFolder::sceneId);
  EXPECT_EQ(scene->getSceneName(), "fixture");
  EXPECT_EQ(scene->getVersion().major, 1);
  ASSERT_TRUE(scene->getCamera());
  EXPECT_EQ(scene->getCamera()->id, quillo::data::Identifier{1});
  EXPECT_TRUE(scene->getLights().empty());
  EXPECT_TRUE(scene->getMaterials().empty());
  EXPECT_TRUE(scene->getMeshes().empty());
  EXPECT_TRUE(scene->getInstances().empty());
}

// Lights and materials are optional, but these six entries are not. The expected text includes the
// folder and the entry, so a load that failed for another reason wouldn't pass.
TEST(JsonSceneLoader, FailsWithoutEachRequiredEntry) {
  const struct {
    const char* entry;
    const char* message;
  } cases[] = {
      {"SceneSetting.json", "missing SceneSetting.json"},
      {"RenderSetting.json", "missing RenderSetting.json"},
      {"Version.json", "missing Version.json"},
      {"Camera.json", "missing Camera.json"},
      {"Instances.json", "missing Instances.json"},
      {"meshdata", "no \"meshdata\" directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // A new folder for each case, so that exactly one entry is missing each time.
    SceneFolder folder;
    folder.write("Light0.json", SceneFolder::lightJson(5));
    folder.remove(c.entry);
    LogCapture capture;
    EXPECT_EQ(load(folder), nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, "[JsonSceneLoader] Could not load scene " + folder.text() + ": " +
                                                     c.message))
        << capture.text();
  }
}

TEST(JsonSceneLoader, FailsWhenThePathIsNoFolderOrMeshDataIsAFile) {
  SceneFolder folder;
  LogCapture capture;
  EXPECT_EQ(JsonSceneLoader().load((folder.path() / "absent").string(), loadId), nullptr);
  // An existing file is refused with the same words as a path that doesn't exist. Both loads share
  // one capture, and the paths in the messages keep them apart.
  EXPECT_EQ(JsonSceneLoader().load((folder.path() / "Camera.json").string(), loadId), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, (folder.path() / "absent").string() + ": not a directory"));
  EXPECT_TRUE(capture.contains(Level::Warning, (folder.path() / "Camera.json").string() + ": not a directory"));

  // The name exists again afterwards, but as a file. The loader must ask for a directory and not
  // just for existence, and it reports the same cause as when the entry is missing.
  folder.remove("meshdata");
  folder.write("meshdata", "");
  EXPECT_EQ(load(folder), nullptr);
  EXPECT_TRUE(capture.contains(Level::Warning, folder.text() + ": no \"meshdata\" directory")) << capture.text();
}

// These files are readable, and all but the empty one are valid JSON, yet they yield no record.
// For a required file that fails the load. An empty file falls into this group as well and is not
// reported as malformed.
TEST(JsonSceneLoader, FailsWhenARequiredFileHoldsNoRecord) {
  const struct {
    const char* file;
    const char* content;
    const char* message;
  } cases[] = {
      {"SceneSetting.json", R"({"Scene": {"Name": "without id"}})", "SceneSetting.json holds no scene settings record"},
      {"SceneSetting.json", "", "SceneSetting.json holds no scene settings record"},
      {"RenderSetting.json", R"({"RenderSetting": {}})", "RenderSetting.json holds no render settings record"},
      {"Version.json", R"({"Other": {"Major": 1}})", "Version.json holds no version record"},
      {"Camera.json", R"({"Camera": null})", "Camera.json holds no camera record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.content);
    SceneFolder folder;
    folder.write(c.file, c.content);
    LogCapture capture;
    EXPECT_EQ(load(folder), nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, folder.text() + ": " + c.message)) << capture.text();
  }
}

// Parse errors and wrong types inside a record must end as a null scene and a warning, not as an
// exception that reaches the caller. Most expected messages stop after the colon, so the wording
// of the JSON library's own error is left open.
TEST(JsonSceneLoader, MalformedFilesFailTheLoadWithoutThrowing) {
  const struct {
    const char* file;
    const char* content;
    const char* message;
  } cases[] = {
      {"Camera.json", "{\"Camera\": {", "Camera.json is not a valid record file: "},
      {"SceneSetting.json", R"({"Scene": {"Id": "not a uuid"}})", "SceneSetting.json is not a valid record file: "},
      {"Light0.json", R"({"Light": {"Id": 1, "Name": 5}})", "Light0.json is not a valid record file: "},
      {"Material0.json", R"({"Material": {"Id": "two"}})", "Material0.json is not a valid record file: "},
      {"Mesh_1_2.json", "[1, 2", "Mesh_1_2.json is not a valid record file: "},
      {"Mesh_1_2.json", R"({"Submesh": {}})", "Mesh_1_2.json is not a valid record file: "},
      {"Mesh_1_2.json", "", "Mesh_1_2.json is empty or cannot be read"},
      {"Mesh_folder/inner.json", "{}", "Mesh_folder is empty or cannot be read"},
      {"Instances.json", R"([{"Instance": {"ModelId": "x"}}])", "Instances.json is not a valid record file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.content);
    SceneFolder folder;
    folder.write(c.file, c.content);
    LogCapture capture;
    // Declared outside the macro so that the result can still be checked after it. The value stays
    // null if the load throws.
    std::shared_ptr<SceneDescription> scene;
    EXPECT_NO_THROW(scene = load(folder));
    EXPECT_EQ(scene, nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, folder.text() + ": " + c.message)) << capture.text();
  }
}

// Numbering starts at 0 and stops at the first gap. Light3.json isn't JSON at all, so opening it
// would fail the load. Material2.json is valid, so there the count of 1 shows that it was left
// unread.
TEST(JsonSceneLoader, LightsAndMaterialsEndAtTheFirstMissingNumber) {
  SceneFolder folder;
  folder.write("Light0.json", SceneFolder::lightJson(10));
  folder.write("Light1.json", SceneFolder::lightJson(11));
  folder.write("Light3.json", "not read, or the load would fail");
  folder.write("Material0.json", SceneFolder::materialJson(20));
  folder.write("Material2.json", SceneFolder::materialJson(22));
  LogCapture capture;
  const auto scene = load(folder);
  ASSERT_TRUE(scene) << capture.text();
  EXPECT_FALSE(hasWarnings(capture)) << capture.text();
  EXPECT_EQ(scene->getLights().size(), 2u);
  EXPECT_TRUE(scene->hasLight(10) && scene->hasLight(11));
  EXPECT_EQ(scene->getMaterials().size(), 1u);
  EXPECT_TRUE(scene->hasMaterial(20));
}

// A file that exists but holds no record is not a gap: the loader passes over it and goes on to
// the next number. An empty light file is treated the same way, unlike an empty mesh file, which
// fails the load.
TEST(JsonSceneLoader, SkipsNumberedFilesThatHoldNoRecord) {
  SceneFolder folder;
  folder.write("Light0.json", R"({"Light": null})");
  folder.write("Light1.json", "");
  folder.write("Light2.json", SceneFolder::lightJson(12));
  folder.write("Material0.json", R"({"Material": {}})");
  folder.write("Material1.json", SceneFolder::materialJson(21));
  const auto scene = load(folder);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->getLights().size(), 1u);
  EXPECT_TRUE(scene->hasLight(12));
  EXPECT_EQ(scene->getMaterials().size(), 1u);
  EXPECT_TRUE(scene->hasMaterial(21));
}

// Each case is one material's diffuse texture path; a refused path leaves the slot empty.
struct PathCase {
  const char* name;
  std::string href;
  std::optional<std::string> below;  // the resolved path relative to the scene folder; none: refused
};

TEST(JsonSceneLoader, ResolvesMaterialTexturePathsBelowTheSceneFolder) {
  SceneFolder folder;
  fs::create_directory(folder.path() / "tex");
  // The outside folder is a sibling whose name begins with the scene folder's name. A check that
  // compared the paths as plain text would take "scene-outside" to lie below "scene"; the
  // comparison has to go by whole path components.
  const auto outside = folder.path().parent_path() / (folder.path().filename().string() + "-outside");
  fs::create_directory(outside);
  // The link lies inside the scene folder but leads out of it. Looking at the text of the path
  // would accept "escape/wood.png", so links must be resolved before the path is judged.
  fs::create_directory_symlink(outside, folder.path() / "escape");
  const std::vector<PathCase> cases = {
      {"relative", "tex/wood.png", "tex/wood.png"},
      {"windows separators", "tex\\wood.png", "tex/wood.png"},
      {"dot segments inside", "./tex/../grain.png", "grain.png"},
      {"absolute inside", (folder.path() / "tex" / "wood.png").string(), "tex/wood.png"},
      {"absolute inside with dot segments", (folder.path() / ".." / folder.path().filename() / "a.png").string(), "a.png"},
      {"parent", "../secret.png", std::nullopt},
      {"parent after a folder", "tex/../../secret.png", std::nullopt},
      {"windows parents", "..\\..\\etc\\passwd", std::nullopt},
      {"drive letter", "C:\\Windows\\win.ini", std::nullopt},
      {"drive letter forward", "c:/textures/wood.png", std::nullopt},
      {"drive relative", "D:wood.png", std::nullopt},
      {"absolute outside", "/etc/passwd", std::nullopt},
      {"network share", "\\\\server\\share\\wood.png", std::nullopt},
      {"link leading out", "escape/wood.png", std::nullopt},
      {"sibling with the folder's name as prefix", "../" + outside.filename().string() + "/wood.png", std::nullopt},
  };
  // Case i becomes file number i and material id 100 + i, which ties each result to its case
  // below. The numbers must run without a gap, because loading ends at the first missing one.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    folder.write("Material" + std::to_string(i) + ".json", SceneFolder::materialJson(100 + i, cases[i].href));
  }
  LogCapture capture;
  const auto scene = load(folder);
  // Removed before the first ASSERT after the load, as a failing ASSERT returns from the test and
  // would leave the folder behind.
  fs::remove_all(outside);
  ASSERT_TRUE(scene) << capture.text();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& material = scene->getMaterials().at(100 + i);
    // An accepted path is stored as an absolute path, and its original text doesn't appear in the
    // log. The texture file itself need not exist: none of these images is created.
    if (c.below) {
      EXPECT_EQ(material->Diffuse.Texture.Href, (canonicalFolder(folder) / *c.below).string());
      EXPECT_FALSE(capture.contains(c.href)) << capture.text();
    } else {
      // A refused path empties the slot but doesn't fail the load. The warning names the material
      // file, the slot and the original path, which is no longer in the material.
      EXPECT_EQ(material->Diffuse.Texture.Href, "");
      EXPECT_TRUE(capture.contains(Level::Warning, "Material" + std::to_string(i) +
                                                       ".json: Diffuse/Texture path leaves the scene folder " +
                                                       folder.text() + " and is not used: " + c.href))
          << capture.text();
    }
  }
}

TEST(JsonSceneLoader, ResolvesTheListedTextureSlotsAndKeepsTheOthers) {
  SceneFolder folder;
  // Every slot gets the same relative path, so afterwards it holds either the resolved path or the
  // untouched "t.png", and the two can't be confused.
  folder.write("Material0.json", R"({"Material": {"Id": 1,
    "DiffuseAvailable": true, "ReflectanceAvailable": true, "NormalMapAvailable": true, "BumpMapAvailable": true,
    "DisplacementAvailable": true, "TransparencyAvailable": true, "EmissiveAvailable": true, "MaskAvailable": true,
    "Diffuse": {"Texture": {"Href": "t.png"}},
    "Reflectance": {"Texture": {"Href": "t.png"}, "GlossinessTexture": {"Href": "t.png"},
                    "MetalTexture": {"Href": "t.png"}},
    "NormalMap": {"Texture": {"Href": "t.png"}},
    "BumpMap": {"Texture": {"Href": "t.png"}},
    "Displacement": {"Texture": {"Href": "t.png"}},
    "Transparency": {"TransmissionTexture": {"Href": "t.png"}, "BlurrinessTexture": {"Href": "t.png"},
                     "OpacityTexture": {"Href": "t.png"}},
    "Emissive": {"Texture": {"Href": "t.png"}},
    "Mask": {"Texture": {"Href": "t.png"}}}})");
  const auto scene = load(folder);
  ASSERT_TRUE(scene);
  const auto& m = *scene->getMaterials().at(1);
  const auto resolved = (canonicalFolder(folder) / "t.png").string();
  // Pairs each resolved slot with its name for the failure message. The pointers lead into the
  // material owned by the scene, which lives until the test ends.
  const std::pair<const char*, const TextureSetting*> joined[] = {
      {"Diffuse/Texture", &m.Diffuse.Texture},
      {"Reflectance/Texture", &m.Reflectance.Texture},
      {"Reflectance/GlossinessTexture", &m.Reflectance.GlossinessTexture},
      {"NormalMap/Texture", &m.NormalMap.Texture},
      {"BumpMap/Texture", &m.BumpMap.Texture},
      {"Displacement/Texture", &m.Displacement.Texture},
      {"Transparency/TransmissionTexture", &m.Transparency.TransmissionTexture},
      {"Transparency/BlurrinessTexture", &m.Transparency.BlurrinessTexture},
      {"Emissive/Texture", &m.Emissive.Texture},
  };
  for (const auto& [name, slot] : joined) {
    EXPECT_EQ(slot->Href, resolved) << name;
  }
  // These three slots are left exactly as written in the file. Code that opens textures must not
  // assume that every slot was resolved against the scene folder.
  EXPECT_EQ(m.Reflectance.MetalTexture.Href, "t.png");
  EXPECT_EQ(m.Transparency.OpacityTexture.Href, "t.png");
  EXPECT_EQ(m.Mask.Texture.Href, "t.png");
}

TEST(JsonSceneLoader, ResolvesTheEnvironmentTextureBelowTheSceneFolder) {
  const struct {
    const char* texture;
    const char* below;  // null: refused
  } cases[] = {
      {"sky/noon.hdr", "sky/noon.hdr"},
      {"../../sky/noon.hdr", nullptr},
      {"/usr/share/sky.hdr", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texture);
    SceneFolder folder;
    // The record also names a scene, because an empty "RenderSetting" object counts as no record
    // and would fail the load before the texture is looked at.
    folder.write("RenderSetting.json", std::string(R"({"RenderSetting": {"SceneName": "s", "Environment": {"Texture": ")") +
                                           c.texture + R"("}}})");
    LogCapture capture;
    const auto scene = load(folder);
    ASSERT_TRUE(scene) << capture.text();
    if (c.below != nullptr) {
      EXPECT_EQ(scene->getRenderSettings()->environmentTexture, (canonicalFolder(folder) / c.below).string());
    } else {
      // Same rule as for material slots: the path is dropped with a warning and the scene still
      // loads.
      EXPECT_EQ(scene->getRenderSettings()->environmentTexture, "");
      EXPECT_TRUE(capture.contains(Level::Warning, "RenderSetting.json: Environment/Texture path leaves the scene folder"))
          << capture.text();
    }
  }
}

TEST(JsonSceneLoader, TakesMeshArraysFromTheFilesNamedAfterMeshAndId) {
  SceneFolder folder;
  // The first number is the MeshId, which instances refer to, and the second is the submesh's own
  // id. That is why the mesh is looked up by 12 further down.
  folder.write("Mesh_7_12.json", SceneFolder::meshJson(7, 12));
  const Geometry::Vec3Array positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  folder.writeMeshArray("meshdata/Mesh_7_12.vertices", positions);
  // Another submesh's arrays, which must not be attached here.
  folder.writeMeshArray("meshdata/Mesh_12_7.normals", positions);
  // One decoy has the two numbers swapped, the other has the right MeshId with a different id. A
  // match on just one of the numbers, or in either order, would attach a wrong array.
  folder.writeMeshArray("meshdata/Mesh_7_13.idx", std::vector<std::uint32_t>{0, 1, 2});

  const auto scene = load(folder);
  ASSERT_TRUE(scene);
  const auto mesh = scene->findMesh(12);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->MeshId, quillo::data::Identifier{7});
  ASSERT_TRUE(mesh->geometry.getVertices());
  EXPECT_EQ(*mesh->geometry.getVertices(), positions);
  EXPECT_FALSE(mesh->geometry.getNormals());
  EXPECT_FALSE(mesh->geometry.getTexcoords());
  EXPECT_FALSE(mesh->geometry.getIndices());
  EXPECT_EQ(mesh->VertexHash, chainOf(quillo::data::hashVec3Array(positions)));
  // Arrays without a file leave their hash at 0. This differs from the hash of an array that was
  // read, which goes through the chain as for the vertices above.
  EXPECT_EQ(mesh->NormalHash, 0u);
  EXPECT_EQ(mesh->TexcoordHash, 0u);
  EXPECT_EQ(mesh->IndexHash, 0u);
}

TEST(JsonSceneLoader, PutsEachMeshDataFileIntoItsOwnArray) {
  SceneFolder folder;
  folder.write("Mesh_1_2.json", SceneFolder::meshJson(1, 2));
  folder.write("Mesh_1_3.json", SceneFolder::meshJson(1, 3));
  // Neither of these two is JSON, so parsing either would fail the load. The prefix must match in
  // full and in case.
  folder.write("Meshes.json", "not a mesh file: the prefix is \"Mesh_\"");
  folder.write("mesh_4_5.json", "not a mesh file either");
  const Geometry::Vec3Array positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // All four arrays differ in content or type, so a file read into the wrong slot can't go
  // unnoticed. Positions and normals share an element type and a count, which makes them the
  // easiest to mix up.
  const Geometry::Vec3Array normals(4, glm::vec3{0, 0, 1});
  const Geometry::Vec2Array texcoords{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const Geometry::IndexArray indices{0, 1, 2, 2, 1, 3};
  folder.writeMeshArray("meshdata/Mesh_1_2.vertices", positions);
  folder.writeMeshArray("meshdata/Mesh_1_2.normals", normals);
  folder.writeMeshArray("meshdata/Mesh_1_2.uvs", texcoords);
  folder.writeMeshArray("meshdata/Mesh_1_2.idx", indices);

  LogCapture capture;
  const auto scene = load(folder);
  ASSERT_TRUE(scene) << capture.text();
  EXPECT_FALSE(hasWarnings(capture)) << capture.text();
  EXPECT_EQ(scene->getMeshes().size(), 2u);
  const auto mesh = scene->findMesh(2);
  ASSERT_TRUE(mesh);
  const auto& geometry = mesh->geometry;
  ASSERT_TRUE(geometry.getVertices() && geometry.getNormals() && geometry.getTexcoords() && geometry.getIndices());
  EXPECT_EQ(*geometry.getVertices(), positions);
  EXPECT_EQ(*geometry.getNormals(), normals);
  EXPECT_EQ(*geometry.getTexcoords(), texcoords);
  EXPECT_EQ(*geometry.getIndices(), indices);
  EXPECT_EQ(mesh->VertexHash, chainOf(quillo::data::hashVec3Array(positions)));
  EXPECT_EQ(mesh->NormalHash, chainOf(quillo::data::hashVec3Array(normals)));
  EXPECT_EQ(mesh->TexcoordHash, chainOf(quillo::data::hashVec2Array(texcoords)));
  EXPECT_EQ(mesh->IndexHash, chainOf(quillo::data::hashIndexArray(indices)));
  // A submesh with no mesh data files at all still loads, with empty geometry and without a
  // warning.
  EXPECT_TRUE(scene->findMesh(3)->geometry.isEmpty());
}

// A bad array costs that one array, not the mesh or the scene. Both rules are covered: the
// announced size must fit the data present, and it must be a whole number of elements. For
// example, 40 bytes of normals are 3 elements of 12 bytes with 4 left over.
TEST(JsonSceneLoader, LeavesOutMeshDataFilesOfBadSize) {
  const struct {
    const char* name;
    const char* extension;
    std::uint32_t announced;
    std::size_t stored;
    const char* message;
  } cases[] = {
      {"truncated positions", ".vertices", 48, 30, "announces 48 bytes but holds 30"},
      {"normals not whole", ".normals", 40, 40, "announces 40 bytes, not a multiple of the element size 12"},
      {"texture coordinates not whole", ".uvs", 12, 12, "announces 12 bytes, not a multiple of the element size 8"},
      {"indices larger than the data", ".idx", 4000, 24, "announces 4000 bytes but holds 24"},
      {"header cut short", ".idx", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFolder folder;
    folder.write("Mesh_1_2.json", SceneFolder::meshJson(1, 2));
    // All four arrays are first written in good form, and the one under test is then overwritten.
    // The intact ones must keep their 4 vertices, normals and texture coordinates or 6 indices,
    // which shows that one bad file doesn't affect its neighbours.
    for (const char* extension : {".vertices", ".normals"}) {
      folder.writeMeshArray(std::string("meshdata/Mesh_1_2") + extension, std::vector<glm::vec3>(4, glm::vec3{1}));
    }
    folder.writeMeshArray("meshdata/Mesh_1_2.uvs", std::vector<glm::vec2>(4, glm::vec2{1}));
    folder.writeMeshArray("meshdata/Mesh_1_2.idx", std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3});
    const auto bad = std::string("meshdata/Mesh_1_2") + c.extension;
    if (c.message != nullptr) {
      folder.writeMeshData(bad, c.announced, std::vector<std::uint8_t>(c.stored, 0x3f));
    } else {
      // Two bytes are too few to hold even the announced size. No message text is given for this
      // case; a warning with the file's path is all that is asked for.
      folder.write(bad, "\x01\x02");
    }

    LogCapture capture;
    const auto scene = load(folder);
    ASSERT_TRUE(scene) << capture.text();
    const auto mesh = scene->findMesh(2);
    ASSERT_TRUE(mesh);
    const auto& geometry = mesh->geometry;
    const std::string extension = c.extension;
    EXPECT_EQ(geometry.getVertexCount(), extension == ".vertices" ? 0u : 4u);
    EXPECT_EQ(geometry.getNormalCount(), extension == ".normals" ? 0u : 4u);
    EXPECT_EQ(geometry.getTexcoordCount(), extension == ".uvs" ? 0u : 4u);
    EXPECT_EQ(geometry.getIndexCount(), extension == ".idx" ? 0u : 6u);
    // Compares two conditions: the hash must be 0 exactly when its array was left out. A hash
    // computed from a discarded array would fail here, and so would a missing hash for a good one.
    EXPECT_EQ(extension == ".vertices", mesh->VertexHash == 0u);
    EXPECT_EQ(extension == ".idx", mesh->IndexHash == 0u);
    EXPECT_TRUE(capture.contains(Level::Warning, (folder.path() / bad).string())) << capture.text();
    if (c.message != nullptr) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    }
  }
}

// Instances.json has to exist, but its content may be unusable: a single object or an empty file
// gives a scene without instances and a warning. An element without an instance is dropped
// silently, so the count may be lower than the length of the array.
TEST(JsonSceneLoader, ReadsTheInstancesOfAnArrayOnly) {
  const struct {
    const char* name;
    std::string content;
    std::size_t instances;
    bool warned;
  } cases[] = {
      {"array", "[" + SceneFolder::instanceJson(1, 7) + ", " + SceneFolder::instanceJson(2, 7) + "]", 2, false},
      {"array with an element holding no instance", "[" + SceneFolder::instanceJson(1, 7) + R"(, {"Instance": null}])", 1,
       false},
      {"object", SceneFolder::instanceJson(1, 7), 0, true},
      {"empty file", "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFolder folder;
    folder.write("Instances.json", c.content);
    LogCapture capture;
    const auto scene = load(folder);
    ASSERT_TRUE(scene) << capture.text();
    EXPECT_EQ(scene->getInstances().size(), c.instances);
    EXPECT_EQ(capture.contains(Level::Warning, "Instances.json holds no array of instances"), c.warned) << capture.text();
  }
  // The table checks counts alone. This last load checks that an instance is stored under its own
  // id, 4, and keeps the model id, 9.
  SceneFolder folder;
  folder.write("Instances.json", "[" + SceneFolder::instanceJson(4, 9) + "]");
  const auto scene = load(folder);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->getInstances().at(4)->modelId, quillo::data::Identifier{9});
}

}  // namespace
}  // namespace pryden::shared
