/*
 * Starts the real program, sends it a reduced copy of an example scene through the sender, and
 * checks the result from outside. SentScene prepares the records and their hashes once; the test
 * then compares those same hashes with what the program's GET routes return and with the manifest
 * the sender builds. After that it renders, counts pixels with countPixels to see that the mesh
 * shows, and removes what it sent. The steps share one program and one scene, so each relies on
 * the ones before it.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "detail/TestRecords.h"
#include "plugin/senders/PrydenRestSender.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/Light.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/VersionInformationJson.h"
#include "support/KalvoProgram.h"
#include "support/LogCapture.h"

// The sender against the real program: a scene goes in record by record as the plug-in sends it,
// every record reads back through the program's own routes, the scene renders, and it goes away.

namespace pryden::shared {
namespace {

using namespace std::chrono_literals;
using kalvo::test::httpGet;
using quillo::data::Identifier;
using quillo::data::Uuid;

// Defined before the two constants built from it, because globals of one file are initialised in
// the order they are written.
const std::string sceneText = "2b7e1516-28ae-4d2a-a6f7-15884f3c09cf";
const Uuid sceneId = quillo::data::uuidFromString(sceneText);
const std::string routes = "/pryden/v1/scenes/" + sceneText;
// The example scene's ground: its model and its mesh.
constexpr std::uint64_t groundModel = 1000;
constexpr std::uint64_t groundMesh = 2000;
constexpr std::uint64_t previewMaterial = 9999;

// The document the program answers a GET with; null when it answers anything but 200.
web::json::value readBack(int port, const std::string& path) {
  // A wrong status is reported with the path and body but does not stop the test here; the caller
  // gets null instead of a parse of an error text.
  const auto answer = httpGet(port, path, 10s);
  EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
  return answer.status == 200 ? web::json::value::parse(answer.body) : web::json::value::null();
}

// The scene the test sends: the example scene's settings, camera, lights and render settings (at
// 160 x 90 with the beauty target), its ground mesh alone with the ground's material and
// instances. The mesh draws every triangle three times, so that its index array (98 KiB in the
// example) goes through the resumable upload.
struct SentScene {
  // Each record is copied from the example before it is changed, so the example stays as loaded.
  // Hashes are computed last for each record, since a field changed afterwards would leave the
  // stored hash out of step with the one recomputed from the read-back document.
  explicit SentScene(const SceneDescription& example) : description(sceneId) {
    settings = std::make_shared<SceneSettings>(example.getSceneSettings());
    settings->id = sceneId;
    settings->name = u"Sender round trip";
    // The id under which the preview material is expected later, separate from the material's own
    // id.
    settings->previewMaterialId = previewMaterial;
    version = example.getVersion();
    renderSettings = std::make_shared<RenderSettings>(*example.getRenderSettings());
    renderSettings->viewport.width = 160;
    renderSettings->viewport.height = 90;
    renderSettings->multiPassTargets = 1;
    // Nothing spreads light into the background: what is not the ground is the background colour.
    renderSettings->bloomEnabled = false;
    renderSettings->reflectionEnabled = false;
    // Must follow the viewport, target and effect changes above, which the example's own hash does
    // not reflect.
    renderSettings->hash = renderSettings->computeHash();
    camera = std::make_shared<CameraSettings>(*example.getCamera());
    camera->hash = camera->computeHash();
    for (const auto& [id, light] : example.getLights()) {
      auto copy = std::make_shared<Light>(*light);
      copy->hash = copy->computeHash();
      lights.push_back(copy);
    }
    // Gives the lights a fixed order by id, so that the one taken from the front for the removal
    // check is the one with the lowest id.
    std::sort(lights.begin(), lights.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    const auto& source = *example.getMeshes().at(Identifier{groundMesh});
    mesh = std::make_shared<Submesh>(source);
    // Three copies of the index list end to end. With 6 original indices the array has 18, and
    // position 7 takes original[7 % 6], which is original[1]. The values are read from the source
    // mesh, since the copy's array has just been resized.
    auto& indices = mesh->geometry.resizeIndices(source.geometry.getIndexCount() * 3);
    const auto& original = *source.geometry.getIndices();
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = original[i % original.size()];
    }
    // A mesh-settings entry always carries twelve; with fewer the program's settings hash differs.
    mesh->ObjectCompositeId.resize(12, 0);
    // Runs after the index array and the composite ids have their final contents, so that the
    // hashes describe what is sent.
    kalvo::test::recordHashes(*mesh);
    // Follows the mesh to its material; at() throws if the example has no such material, which
    // ends the test instead of sending a mesh without one.
    material = std::make_shared<MaterialSettings>(*example.getMaterials().at(mesh->Material.MaterialId));
    material->updateHash();
    description.upsertMesh(mesh);
    for (const auto& [id, instance] : example.getInstances()) {
      // Instances of other models are left out, because only the ground's mesh is sent.
      if (instance->modelId == Identifier{groundModel}) {
        auto copy = std::make_shared<InstanceSettings>(*instance);
        copy->hash = copy->computeHash();
        description.upsertInstance(copy);
      }
    }
    // A small generated image whose name contains the scene id; the test looks it up by that name
    // afterwards.
    image = kalvo::test::patternImage("shader://scene/" + sceneText + "/ramp", 8, 4);
  }

  std::shared_ptr<SceneSettings> settings;
  VersionInformation version;
  std::shared_ptr<RenderSettings> renderSettings;
  std::shared_ptr<CameraSettings> camera;
  std::vector<std::shared_ptr<Light>> lights;
  std::shared_ptr<Submesh> mesh;
  std::shared_ptr<MaterialSettings> material;
  SceneDescription description;
  std::shared_ptr<quillo::cg::Image> image;
};

// The bytes of each pixel; the most common value is the background's, for a scene that leaves
// some of the image empty.
struct PixelCounts {
  std::size_t background = 0;
  std::size_t other = 0;
};

// Groups the pixels by their raw bytes and takes the largest group as background. For 160 x 90,
// 14400 pixels, with 9000 of one value the result is 9000 and 5400. The image needs at least one
// pixel, as there is otherwise no largest group to read.
PixelCounts countPixels(const quillo::cg::Image& image) {
  // Whole bytes per pixel, 4 for 32 bits. The loop steps by this size alone, so it expects rows
  // that follow each other without padding.
  const std::size_t size = static_cast<std::size_t>(image.bitsPerPixel / 8);
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::map<std::string, std::size_t> counts;
  for (std::size_t i = 0; i < pixels; ++i) {
    ++counts[std::string(reinterpret_cast<const char*>(image.data()) + i * size, size)];
  }
  const auto mode = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return {mode->second, pixels - mode->second};
}

// Adds nothing to the base fixture, which supplies start(), lockName() and the scratch folder; it
// gives this suite its own name.
class PrydenRestSenderProgramGLTest : public kalvo::test::KalvoProgramTest {};

// The order matters: settings create the scene before its records go in, the read-back happens
// before the render, and the removals come last.
TEST_F(PrydenRestSenderProgramGLTest, ASceneGoesInReadsBackRendersAndGoesAway) {
  const char* data = std::getenv("KALVO_TEST_DATA");
  // Stops here when the variable is unset, since a std::string must not be built from a null
  // pointer.
  ASSERT_NE(data, nullptr);
  const auto example =
      JsonSceneLoader().load(std::string(data) + "/data/scenes/anchor", quillo::data::uuidFromString(sceneText));
  ASSERT_NE(example, nullptr);
  const SentScene sent(*example);
  // Four bytes for each index. If the example's mesh or the chunk size changed so that the array
  // fitted in one chunk, the resumable upload would go untested without this check.
  ASSERT_GT(sent.mesh->geometry.getIndexCount() * 4, PrydenRestSender::uploadChunkSize);
  ASSERT_FALSE(sent.lights.empty());

  const int port = kalvo::test::unusedLoopbackPort();
  auto program = start("sender", port, lockName());
  // Waits for the program to announce a scene before the first request, so that a slow start is
  // not taken for a failed route.
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  // Generous: the program renders while it is asked, on a machine that may be busy.
  PrydenRestSender sender("http://localhost:" + std::to_string(port) + "/pryden/v1", 30000);
  kalvo::test::LogCapture log;

  // The scene must be unknown at first, or the first update below would replace it and not
  // exercise the 201 answer.
  ASSERT_EQ(httpGet(port, routes + "/settings", 10s).status, 404);
  ASSERT_TRUE(sender.updateScene(sceneId, *sent.settings)) << "made: 201";
  ASSERT_TRUE(sender.updateScene(sceneId, *sent.settings)) << "replaced: 200";
  EXPECT_TRUE(sender.updatePluginVersion(sceneId, sent.version));
  EXPECT_TRUE(sender.updateRenderSettings(sceneId, *sent.renderSettings));
  EXPECT_TRUE(sender.updateCamera(sceneId, *sent.camera));
  for (const auto& light : sent.lights) {
    EXPECT_TRUE(sender.updateLight(sceneId, *light)) << light->id.value;
  }
  EXPECT_TRUE(sender.updateMaterial(sceneId, *sent.material));
  EXPECT_TRUE(sender.updatePreviewMaterial(sceneId, *sent.material));
  // The return value is the number of meshes, here the single one in the description. The arrays
  // follow one kind at a time in the loop below.
  EXPECT_EQ(sender.updateMeshes(sceneId, sent.description, nullptr), 1);
  for (const auto kind : {SerializationDataType::Vertices, SerializationDataType::Normals,
                          SerializationDataType::Texcoords, SerializationDataType::Indices}) {
    EXPECT_TRUE(sender.updateMeshData(sceneId, sent.mesh, kind)) << static_cast<int>(kind);
  }
  EXPECT_TRUE(sender.updateInstances(sceneId, sent.description));
  // 77 is the modification value expected back from the image query further down.
  EXPECT_TRUE(sender.updateImage(sent.image, 77, sceneId));
  // Has to come before the refused material, which puts warnings into the same capture on purpose.
  EXPECT_FALSE(log.contains(quillo::logging::Level::Warning, "[REST]")) << log.text();

  // A material whose image lies outside the texture folders is refused, and the sender says why.
  MaterialSettings refused(Identifier{4242});
  refused.Diffuse.Enabled = true;
  // A path under the scratch folder, built at run time, so the expected error line below is built
  // from the same string.
  refused.Diffuse.Texture.Href = (scratch.path() / "outside" / "missing.png").string();
  EXPECT_FALSE(sender.updateMaterial(sceneId, refused));
  EXPECT_TRUE(log.contains("[REST] PUT /scenes/" + sceneText + "/materials/4242/settings - Status: 422"))
      << log.text();
  EXPECT_TRUE(log.contains("[REST] PUT /scenes/" + sceneText + "/materials/4242/settings - Error: image \"" +
                           refused.Diffuse.Texture.Href + "\""))
      << log.text();

  // Every record reads back through the program's own routes as it was sent.
  EXPECT_EQ(parseSceneSettings(readBack(port, routes + "/settings"))->name, u"Sender round trip");
  EXPECT_EQ(parseVersion(readBack(port, routes + "/version"))->application, sent.version.application);
  // The hash is recomputed from the parsed fields, not read from the document, so a field that
  // lost its value on the way shows as a mismatch.
  EXPECT_EQ(parseRenderSettings(readBack(port, routes + "/renderSettings/" +
                                              std::to_string(sent.renderSettings->id.value) + "/settings"))
                ->computeHash(),
            sent.renderSettings->hash);
  EXPECT_EQ(parseCameraSettings(readBack(port, routes + "/cameras/" + std::to_string(sent.camera->id.value) +
                                               "/settings"))
                ->computeHash(),
            sent.camera->hash);
  for (const auto& light : sent.lights) {
    EXPECT_EQ(parseLight(readBack(port, routes + "/lights/" + std::to_string(light->id.value) + "/settings"))
                  ->computeHash(),
              light->hash);
  }
  const std::string materialPath = routes + "/materials/" + std::to_string(sent.material->id.value) + "/settings";
  EXPECT_EQ(parseMaterialSettings(readBack(port, materialPath))->computeHash(), sent.material->getHash());
  // Stored under the preview id 9999 while the material keeps its own id in the sent record, so
  // the names are compared.
  EXPECT_EQ(parseMaterialSettings(readBack(port, routes + "/materials/9999/settings"))->Name, sent.material->Name);
  // Here the hash is the one in the document itself, read as an unsigned 64-bit number because it
  // may use all the bits.
  EXPECT_EQ(readBack(port, routes + "/meshes/2000/settings").at("Mesh").at("Hash").as_number().to_uint64(),
            sent.mesh->Hash);
  for (const auto& [id, instance] : sent.description.getInstances()) {
    EXPECT_EQ(parseInstanceSettings(readBack(port, routes + "/instances/" + std::to_string(id.value) + "/settings"))
                  ->computeHash(),
              instance->hash);
  }
  const ImageSearchResult image = sender.findImageResult(quillo::data::stringToWString(sent.image->name));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.modified, 77u);

  // And the program reports holding exactly those records.
  const auto manifest = sender.createManifest(sceneId);
  ASSERT_NE(manifest, nullptr);
  // An entry holds the id, the parent id and the hash: mesh 2000 under model 1000. Comparing the
  // whole list also rules out extra meshes.
  EXPECT_EQ(manifest->meshManifest().entryList(),
            (std::vector<ManifestEntry>{{groundMesh, groundModel, sent.mesh->Hash}}));
  EXPECT_EQ(manifest->vertexManifest().getEntry(groundMesh).hash, sent.mesh->VertexHash);
  EXPECT_EQ(manifest->normalManifest().getEntry(groundMesh).hash, sent.mesh->NormalHash);
  EXPECT_EQ(manifest->texcoordManifest().getEntry(groundMesh).hash, sent.mesh->TexcoordHash);
  EXPECT_EQ(manifest->indexManifest().getEntry(groundMesh).hash, sent.mesh->IndexHash);
  EXPECT_EQ(manifest->instanceManifest().size(), sent.description.getInstances().size());
  for (const auto& [id, instance] : sent.description.getInstances()) {
    // The size check above and one lookup for each sent instance together rule out missing,
    // foreign and altered entries.
    EXPECT_EQ(manifest->instanceManifest().getEntry(id), (ManifestEntry{id, groundModel, instance->hash}));
  }
  EXPECT_EQ(manifest->lightManifest().size(), sent.lights.size());
  for (const auto& light : sent.lights) {
    EXPECT_EQ(manifest->lightManifest().getEntry(light->id).hash, light->hash);
  }
  EXPECT_EQ(manifest->materialManifest().getEntry(sent.material->id).hash, sent.material->getHash());
  EXPECT_EQ(manifest->cameraManifest().getEntry(sent.camera->id).hash, sent.camera->hash);
  EXPECT_EQ(manifest->renderSettingsManifest().getEntry(sent.renderSettings->id).hash, sent.renderSettings->hash);

  // The scene renders: the mesh (the example's ground) covers pixels the background does not.
  const SceneRequestResult rendered = sender.render(sceneId, false);
  ASSERT_TRUE(rendered.success) << program->output();
  const RenderTargetId beauty{1, 0};
  const auto deadline = std::chrono::steady_clock::now() + 180s;
  std::int32_t progress = 0;
  // Polls until the progress is 3. The values 0, 1 and 2 mean keep waiting; anything else fails at
  // once instead of using up the 180 seconds.
  while ((progress = sender.getRenderProgress(sceneId, rendered.ticketId, beauty)) != 3) {
    ASSERT_TRUE(progress == 0 || progress == 1 || progress == 2) << progress;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << program->output();
    std::this_thread::sleep_for(100ms);
  }
  const auto result = sender.requestRenderResult(sceneId, rendered.ticketId, beauty);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->image, nullptr);
  EXPECT_EQ(result->image->width, 160);
  EXPECT_EQ(result->image->height, 90);
  const PixelCounts counts = countPixels(*result->image);
  // The limits are 720 and 288 of the 14400 pixels. They are low so that shading and small changes
  // in the view do not matter, yet an image of a single colour has 0 other pixels and fails.
  EXPECT_GT(counts.background, 160u * 90u / 20u) << "some of the image is background";
  EXPECT_GT(counts.other, 160u * 90u / 50u) << "the ground covers some of it";

  // Removals reach the program.
  const auto& removedLight = *sent.lights.front();
  const std::string lightPath = routes + "/lights/" + std::to_string(removedLight.id.value) + "/settings";
  // Removal by id and kind; the 404 that follows shows that the program itself dropped the light.
  EXPECT_TRUE(sender.removeObject(sceneId, removedLight.id, static_cast<std::uint32_t>(RecordKind::Light)));
  EXPECT_EQ(httpGet(port, lightPath, 10s).status, 404);
  EXPECT_TRUE(sender.removeScene(sceneId));
  EXPECT_EQ(httpGet(port, routes + "/settings", 10s).status, 404);
  // Null stands for a scene the program does not know, which differs from a manifest with empty
  // lists.
  EXPECT_EQ(sender.createManifest(sceneId), nullptr);

  EXPECT_TRUE(sender.closeRenderer());
  // The close request must end the process by itself with exit code 0 within a minute.
  EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
}

}  // namespace
}  // namespace pryden::shared
