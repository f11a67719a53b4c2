// docs/scene-format.md against the scene model: the example folder it shows loads as described,
// its files are shown as they are, and every member the records write is described in the section
// of its file (and every member described there is one the records write).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/SubmeshJson.h"
#include "scenemodel/TextureSettingJson.h"
#include "scenemodel/VersionInformationJson.h"

namespace pryden::shared {
namespace {

using web::json::value;

// KALVO_TEST_DATA must be set to the root of the source tree before these tests run, since the
// document, the example folder and the script are all found from it.
std::filesystem::path sourceTree() { return std::filesystem::path(std::getenv("KALVO_TEST_DATA")); }
std::filesystem::path exampleFolder() { return sourceTree() / "docs/examples/quad"; }

// Reads in binary mode so that comparisons see the exact bytes, line ends included. A file that
// can't be opened gives an empty string, which shows up as a mismatch or a missing section in the
// tests.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string documentText() { return readFile(sourceTree() / "docs/scene-format.md"); }

// The text below each "## " heading up to the next one, by heading text.
std::map<std::string, std::string> sections(const std::string& text) {
  std::map<std::string, std::string> found;
  std::istringstream lines(text);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start of the line. A "### "
    // heading doesn't match, because its third character is not a space, so subsections stay in
    // the text of their section.
    if (line.rfind("## ", 0) == 0) {
      current = line.substr(3);
      // Creates the entry even if no text follows, so that an empty section is still found by its
      // heading.
      found[current];
    } else if (!current.empty()) {
      found[current] += line + "\n";
    }
  }
  return found;
}

// True if the object has these keys and no others. The set is taken by value because it is used
// up: each member must erase one key, and since the sizes are equal at the start, nothing is left
// at the end. An object with X, Y and Z fails against {X, Y} on size alone.
bool hasExactly(const value& object, std::set<std::string> keys) {
  if (!object.is_object() || object.size() != keys.size()) {
    return false;
  }
  for (const auto& [key, member] : object.as_object()) {
    if (keys.erase(key) == 0) {
      return false;
    }
  }
  return true;
}

// Vectors, colours, the two matrix forms and texture slots are described as one value each.
bool isValueObject(const value& member) {
  return hasExactly(member, {"X", "Y"}) || hasExactly(member, {"X", "Y", "Z"}) ||
         hasExactly(member, {"X", "Y", "Z", "W"}) || hasExactly(member, {"Right", "Up", "Forward", "Translation"}) ||
         hasExactly(member, {"T", "X", "Y", "Z"}) ||
         hasExactly(member, {"Href", "ModificationHash", "Gamma", "Brightness", "Contrast", "Invert", "Sampler"});
}

// A camera nested in a record (a texture projection's) is described as the camera file's members.
bool isCameraObject(const value& member) {
  return member.is_object() && member.has_field("ViewMatrix") && member.has_field("VerticalFov");
}

// Member paths such as "Shadow.ShadowMap.SizePx".
void collectPaths(const value& object, const std::string& prefix, std::set<std::string>& paths) {
  // Descends into nested objects and records only the leaves, so {"Shadow": {"ShadowMap":
  // {"SizePx": 1}}} gives the single path Shadow.ShadowMap.SizePx. Arrays count as leaves, and an
  // empty object adds no path.
  for (const auto& [key, member] : object.as_object()) {
    const std::string path = prefix + key;
    if (member.is_object() && !isValueObject(member) && !isCameraObject(member)) {
      collectPaths(member, path + ".", paths);
    } else {
      paths.insert(path);
    }
  }
}

// The writers wrap each record in an outer object under its key; the paths start below that key,
// as they do in the document's tables.
std::set<std::string> pathsOf(const value& envelope, const utility::string_t& key) {
  std::set<std::string> paths;
  collectPaths(envelope.at(key), "", paths);
  return paths;
}

// Records with every switch on, so that their writers write every member they have.
std::set<std::string> sceneSettingsPaths() {
  SceneSettings settings(quillo::data::uuidFromString("3c677562-5157-5b2d-9360-9b839c78ebe7"));
  settings.hasBackgroundObject = true;
  // Written only when it is not centimetres.
  settings.unitMillimetres = 1000.0f;
  // The background's material assignment is described once, with the meshes'.
  std::set<std::string> paths;
  // Every path below Background.Material is reduced to that one name, and the set merges the
  // repeats, so the document needs a single row for it.
  for (const std::string& path : pathsOf(writeSceneSettings(settings), JsonKeys::Scene)) {
    paths.insert(path.starts_with("Background.Material.") ? "Background.Material" : path);
  }
  return paths;
}

std::set<std::string> renderSettingsPaths() {
  RenderSettings settings(quillo::data::Identifier(1));
  // A target and a texture are filled in as well, so that members depending on them are not left
  // out of the written set.
  settings.objectBufferTargets = {1};
  settings.environmentTexture = "sky.hdr";
  // A new switch that guards members has to be added to this list. Otherwise its members are not
  // written here, and their rows in the document fail as described but never written.
  for (bool* on : {&settings.colorCorrectionEnabled, &settings.environmentGammaEnabled,
                   &settings.imageBasedLightingEnabled, &settings.ambientOcclusionEnabled,
                   &settings.subsurfaceScatteringEnabled, &settings.superSamplingEnabled, &settings.reflectionEnabled,
                   &settings.motionBlurEnabled, &settings.depthOfFieldEnabled, &settings.fogEnabled,
                   &settings.volumetricsEnabled, &settings.bloomEnabled, &settings.displacementEnabled,
                   &settings.tonemappingEnabled, &settings.chromaticAberrationEnabled, &settings.vignetteEnabled,
                   &settings.frameSequenceEnabled}) {
    *on = true;
  }
  return pathsOf(writeRenderSettings(settings), JsonKeys::RenderSetting);
}

std::set<std::string> materialPaths() {
  MaterialSettings material(quillo::data::Identifier(1));
  // Nested switches are listed next to their parents, since turning on SubSurface does not turn on
  // its scattering or translucency.
  for (bool* on : {&material.Diffuse.Enabled, &material.Reflectance.Enabled, &material.Reflectance.SSRREnabled,
                   &material.NormalMap.Enabled, &material.BumpMap.Enabled, &material.Environment.Enabled,
                   &material.Displacement.Enabled, &material.Transparency.Enabled, &material.Emissive.Enabled,
                   &material.Mask.Enabled, &material.ClearCoat.Enabled, &material.SubSurface.Enabled,
                   &material.SubSurface.SurfaceScattering.Enabled, &material.SubSurface.Translucency.Enabled}) {
    *on = true;
  }
  return pathsOf(writeMaterialSettings(material), JsonKeys::Material);
}

std::set<std::string> instancePaths() {
  InstanceSettings instance(quillo::data::Identifier(1));
  instance.setPreviousTransform(glm::mat4(1.0f));
  return pathsOf(writeInstanceSettings(instance), JsonKeys::Instance);
}

std::set<std::string> meshPaths() {
  Submesh mesh;
  mesh.ObjectCompositeId = {1};
  return pathsOf(writeMeshSettings(mesh), JsonKeys::Mesh);
}

std::set<std::string> texturePaths() {
  std::set<std::string> paths;
  // A texture slot is written without an outer key, so its members are collected directly. As a
  // member of another record the same object would count as one value and not be opened.
  collectPaths(writeTextureSetting(TextureSetting{}), "", paths);
  return paths;
}

// The member paths a section's tables describe: the first cell of a row, in back quotes.
std::set<std::string> describedPaths(const std::string& section) {
  std::set<std::string> paths;
  // Matches a table row whose first cell starts with a name in back quotes, so "| `Shadow.Bias` |
  // ..." yields Shadow.Bias. Column titles and separator rows have no back quote there and are
  // skipped. The pattern is static so that it is compiled once.
  static const std::regex row(R"(^\| `([A-Za-z0-9_.]+)`)");
  std::istringstream lines(section);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) {
      paths.insert(match[1]);
    }
  }
  return paths;
}

// Pairs a section with the function that yields the paths its records write. The heading must
// equal the text after "## " exactly, back quotes included.
struct FileSection {
  const char* heading;
  std::function<std::set<std::string>()> written;
};

// Compares two sets of paths for each section, one from writing a filled record and one from the
// document's tables. Adding, renaming or removing a member in a writer therefore requires the same
// change in the document.
TEST(SceneFormatDocumentTest, EveryMemberTheRecordsWriteIsDescribedInItsFilesSectionAndNothingElse) {
  const auto document = sections(documentText());
  const FileSection files[] = {
      {"`SceneSetting.json`", sceneSettingsPaths},
      {"`RenderSetting.json`", renderSettingsPaths},
      {"`Version.json`", [] { return pathsOf(writeVersion(VersionInformation{}), JsonKeys::Version); }},
      {"`Camera.json`",
       [] { return pathsOf(writeCameraSettings(CameraSettings(quillo::data::Identifier(1))), JsonKeys::Camera); }},
      {"`Light<n>.json`", [] { return pathsOf(writeLight(Light(quillo::data::Identifier(1))), JsonKeys::Light); }},
      {"`Material<n>.json`", materialPaths},
      {"Texture slots", texturePaths},
      {"`Mesh_<name>.json`", meshPaths},
      {"`Instances.json`", instancePaths},
  };
  for (const FileSection& file : files) {
    SCOPED_TRACE(file.heading);
    const auto section = document.find(file.heading);
    // Has to stop the test here, because the section found is dereferenced just below.
    ASSERT_NE(section, document.end()) << "no section \"## " << file.heading << "\"";
    const std::set<std::string> written = file.written();
    const std::set<std::string> described = describedPaths(section->second);
    // The two loops check one direction each, so a failure says whether the document lacks a
    // member or describes one that is not written.
    for (const std::string& path : written) {
      EXPECT_TRUE(described.contains(path)) << "not described: `" << path << "`";
    }
    for (const std::string& path : described) {
      EXPECT_TRUE(written.contains(path)) << "described but never written: `" << path << "`";
    }
  }
}

// The code block that follows the line that begins with the file's name in back quotes.
std::optional<std::string> blockAfter(const std::string& text, const std::string& name) {
  // The leading newline makes the name count only at the start of a line, so a mention inside a
  // sentence is not taken for the caption of a block.
  const auto named = text.find("\n`" + name + "`");
  if (named == std::string::npos) {
    return std::nullopt;
  }
  // The three searches run without checks in between: if one fails, its npos is the starting point
  // of the next, which then fails too, and the test below catches them all.
  const auto open = text.find("```", named);
  // Skips the rest of the opening fence line, where a language name may stand.
  const auto start = text.find('\n', open);
  const auto close = text.find("\n```", start);
  if (open == std::string::npos || start == std::string::npos || close == std::string::npos) {
    return std::nullopt;
  }
  // The length keeps the newline before the closing fence. With start 10 and close 20 it takes
  // characters 11 to 20, so a script shown in the document can equal a file that ends in a
  // newline.
  return text.substr(start + 1, close - start);
}

TEST(SceneFormatDocumentTest, TheDocumentShowsEveryJsonFileOfTheExampleFolderAsItIs) {
  const std::string document = documentText();
  std::size_t shown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(exampleFolder())) {
    if (entry.path().extension() != ".json") {
      continue;
    }
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const auto block = blockAfter(document, name);
    ASSERT_TRUE(block.has_value()) << "the document shows no block after a line beginning \"`" << name << "`\"";
    // Compares parsed values, so indentation and spacing may differ between the document and the
    // file, while any differing member or value fails.
    EXPECT_EQ(value::parse(*block), value::parse(readFile(entry.path())));
    ++shown;
  }
  // Keeps the test from passing with an empty or incomplete folder, for which the loop would have
  // little or nothing to compare.
  EXPECT_GE(shown, 8u) << "the four settings files, a light, a material, a mesh and the instances";
}

TEST(SceneFormatDocumentTest, TheMeshDataScriptItShowsWritesTheExampleFoldersGeometry) {
  const auto script = sourceTree() / "docs/examples/write_quad_meshdata.py";
  const auto block = blockAfter(documentText(), "write_quad_meshdata.py");
  ASSERT_TRUE(block.has_value());
  // The script, unlike the JSON files, is compared as text, because its line breaks and
  // indentation are part of the program.
  EXPECT_EQ(*block, readFile(script)) << "the document shows the script as it is";

  // The process id keeps test processes running at the same time out of each other's output.
  const auto scratch = std::filesystem::temp_directory_path() / ("kalvo-meshdata-" + std::to_string(getpid()));
  // The quotes keep a path with spaces together as one argument.
  const std::string command = "python3 '" + script.string() + "' '" + scratch.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(exampleFolder() / "meshdata")) {
    SCOPED_TRACE(entry.path().filename().string());
    // The script must reproduce the stored files byte for byte. A file it failed to write reads as
    // empty and so differs from any stored file with content.
    EXPECT_EQ(readFile(scratch / "meshdata" / entry.path().filename()), readFile(entry.path()));
    ++compared;
  }
  // Makes sure that the loop really saw the four geometry files.
  EXPECT_EQ(compared, 4u);
  std::filesystem::remove_all(scratch);
}

// Loads the example folder through the real loader, then checks the record counts, the links
// between records and the size of the geometry.
TEST(SceneFormatDocumentTest, TheExampleFolderLoadsAsTheDocumentDescribesIt) {
  const auto sceneId = quillo::data::uuidFromString("0f5a8c3e-2d71-4b9e-8e46-7c1d9b2a5f30");
  const auto scene = JsonSceneLoader().load(exampleFolder().string(), sceneId);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->getSceneSettings().name, u"quad");
  ASSERT_TRUE(scene->getRenderSettings());
  EXPECT_EQ(scene->getRenderSettings()->viewport.width, 640);
  EXPECT_EQ(scene->getRenderSettings()->viewport.height, 360);
  // Only the lowest bit is tested, so the example may request further targets. Bit 1 is the one
  // named "RGBA - Beauty".
  EXPECT_EQ(scene->getRenderSettings()->multiPassTargets & 1u, 1u) << "the beauty image can be fetched";
  ASSERT_TRUE(scene->getCamera());
  // These counts must be asserted, not just expected, because the code below dereferences the
  // first element of the maps.
  ASSERT_EQ(scene->getLights().size(), 1u);
  ASSERT_EQ(scene->getMaterials().size(), 1u);
  ASSERT_EQ(scene->getMeshes().size(), 1u);
  ASSERT_EQ(scene->getInstances().size(), 1u);

  const auto& mesh = *scene->getMeshes().begin()->second;
  const auto& instance = *scene->getInstances().begin()->second;
  EXPECT_EQ(instance.modelId, mesh.MeshId) << "an instance draws the meshes of its model";
  // The mesh refers to its material by id, which must be the key of the only material loaded.
  EXPECT_EQ(mesh.Material.MaterialId, scene->getMaterials().begin()->first);
  const auto& geometry = mesh.geometry;
  // Each array is a pointer that may be null, so all four are checked before their sizes are read.
  ASSERT_TRUE(geometry.getVertices() && geometry.getNormals() && geometry.getTexcoords() && geometry.getIndices());
  EXPECT_EQ(geometry.getVertices()->size(), 4u);
  EXPECT_EQ(geometry.getNormals()->size(), 4u);
  EXPECT_EQ(geometry.getTexcoords()->size(), 4u);
  // Two triangles of three indices each share the four corners of the quad, which gives 6 indices
  // for 4 vertices.
  EXPECT_EQ(geometry.getIndices()->size(), 6u);
}

}  // namespace
}  // namespace pryden::shared
