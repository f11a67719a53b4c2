/*
 * Drives the sender against a ProgramRouteServer that lives in the test process, so a test can
 * send over HTTP and then look straight into the server's scene objects. SentRecords builds one of
 * each record with its hashes, and sendAll pushes them in an order the server accepts, the scene
 * settings first. The tests then compare stored records, manifests and query answers with the sent
 * ones, or check the exact warning lines a refusal leaves. Each test gets a new server and sender
 * from the fixture, so no scene carries over.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "fixtures/ProgramRouteServer.h"
#include "detail/TestRecords.h"
#include "detail/WarningLines.h"
#include "plugin/senders/PrydenRestSender.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/VersionInformation.h"
#include "scenemodel/VolumeObject.h"
#include "support/LogCapture.h"

// The sender against the program's own REST server in this process: the statuses it accepts are
// the ones the server answers, and what it sends is what the server stores.

namespace pryden::shared {
namespace {

using kalvo::test::LogCapture;
using kalvo::test::ProgramRouteServer;
using quillo::data::Identifier;
using quillo::data::Uuid;
using quillo::logging::Level;

constexpr std::int32_t timeoutMs = 5000;

const std::string sceneText = "5e4d3c2b-1a09-4f8e-9d7c-6b5a49382716";
const Uuid sceneId = quillo::data::uuidFromString(sceneText);
const std::string scenePath = "/scenes/" + sceneText;
// Sent by no test as a scene of its own, so the server answers for it as unknown.
const Uuid unknownScene = quillo::data::uuidFromString("66666666-2222-4333-8444-555555555555");

std::vector<std::string> warnings(const LogCapture& log) { return kalvo::test::warningLines(log); }
// The sender's own lines (the server logs its refusals too).
std::vector<std::string> senderWarnings(const LogCapture& log) {
  // Keeps the lines logged from the sender's source file, which lets a test count them exactly
  // although the server writes to the same log.
  return kalvo::test::warningLines(log, "PrydenRestSender.cpp");
}

// The id can be given separately so that a case can send settings whose id differs from the scene
// in the path.
SceneSettings sceneSettings(const Uuid& id = sceneId) {
  SceneSettings settings(id);
  // The ampersand and the accented letter check that the name survives both the JSON body and the
  // query of findScene.
  settings.name = u"Sunny day & café";
  settings.renderTarget = static_cast<std::int32_t>(SceneRenderTarget::EditorViewport);
  // The preview material is expected under this id on the server, not under its own id 12.
  settings.previewMaterialId = 77;
  return settings;
}

// Every record a transfer sends, with the hashes the renderer computes for them.
struct SentRecords {
  // The members already have their ids when this runs; the fields are filled in next and each hash
  // is taken after them. A hash computed earlier would not match the record that is sent.
  SentRecords() {
    version.application = "KalvoR21";
    version.major = 2021;
    renderSettings.sceneName = "Sunny day & café";
    renderSettings.multiPassTargets = 1;
    renderSettings.viewport.width = 160;
    renderSettings.viewport.height = 90;
    renderSettings.hash = renderSettings.computeHash();
    camera.hash = camera.computeHash();
    light.hash = light.computeHash();
    volume.Hash = volume.computeHash();
    material.Name = "red";
    material.updateHash();
    // Set before updateHash, so that the mesh's hashes take in the material it refers to.
    mesh->Material.MaterialId = material.id;
    mesh->updateHash();
    instance->modelId = mesh->MeshId;
    instance->hash = instance->computeHash();
    description.upsertMesh(mesh);
    // Instances 31 and 32 go into the description and are sent as a batch; 30 stays outside it and
    // is sent alone. Both operations are covered, and the server ends up with three.
    for (const std::uint64_t id : {31u, 32u}) {
      auto batched = std::make_shared<InstanceSettings>(Identifier{id});
      batched->modelId = mesh->MeshId;
      batched->color = {0.5f, 0.25f, 1.0f, 1.0f};
      batched->hash = batched->computeHash();
      description.upsertInstance(batched);
    }
  }

  VersionInformation version;
  RenderSettings renderSettings{Identifier{3}};
  CameraSettings camera{Identifier{11}};
  Light light{Identifier{5}};
  VolumeObject volume{Identifier{6}};
  MaterialSettings material{Identifier{12}};
  // Positions above the chunk size: the array goes through an upload in three pieces.
  std::shared_ptr<Submesh> mesh = kalvo::test::patternSubmesh(21, 20, 50000, 3000);
  // Takes its model id from the mesh in the constructor, as the batched instances do.
  std::shared_ptr<InstanceSettings> instance = std::make_shared<InstanceSettings>(Identifier{30});
  SceneDescription description{sceneId};
  std::shared_ptr<quillo::cg::Image> image = kalvo::test::patternImage("shader://scene/" + sceneText + "/ramp", 4, 2);
};

// Sends the records, each through its operation, and checks every one was accepted.
void sendAll(PrydenRestSender& sender, const SentRecords& sent) {
  // Has to be first: the server answers 404 to a record for a scene it does not know.
  EXPECT_TRUE(sender.updateScene(sceneId, sceneSettings()));
  EXPECT_TRUE(sender.updatePluginVersion(sceneId, sent.version));
  EXPECT_TRUE(sender.updateRenderSettings(sceneId, sent.renderSettings));
  EXPECT_TRUE(sender.updateCamera(sceneId, sent.camera));
  EXPECT_TRUE(sender.updateLight(sceneId, sent.light));
  EXPECT_TRUE(sender.updateVolume(sceneId, sent.volume));
  EXPECT_TRUE(sender.updateMaterial(sceneId, sent.material));
  EXPECT_TRUE(sender.updatePreviewMaterial(sceneId, sent.material));
  // One mesh in the description, so the count returned is 1. Its arrays are sent separately below.
  EXPECT_EQ(sender.updateMeshes(sceneId, sent.description, nullptr), 1);
  for (const auto kind : {SerializationDataType::Vertices, SerializationDataType::Normals,
                          SerializationDataType::Texcoords, SerializationDataType::Indices}) {
    EXPECT_TRUE(sender.updateMeshData(sceneId, sent.mesh, kind)) << static_cast<int>(kind);
  }
  EXPECT_TRUE(sender.updateInstance(sceneId, sent.instance));
  EXPECT_TRUE(sender.updateInstances(sceneId, sent.description));
  EXPECT_TRUE(sender.updateImage(sent.image, 1234, sceneId));
}

// The server is declared before the sender because the sender is constructed with its address, and
// it is destroyed after the sender for the same reason of order.
class PrydenRestSenderServerTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so a port that could not be opened
  // is reported once and not as a string of failed requests.
  void SetUp() override { ASSERT_TRUE(server.isListening()); }

  ProgramRouteServer server;
  PrydenRestSender sender{server.baseAddress(), timeoutMs};
};

TEST_F(PrydenRestSenderServerTest, EveryRecordIsAcceptedAndStoredAsSent) {
  const SentRecords sent;
  LogCapture log;
  sendAll(sender, sent);
  EXPECT_TRUE(sender.updateScene(sceneId, sceneSettings())) << "a scene that exists is answered 200";
  // Looks at every warning, the server's included, so a record that was accepted with a complaint
  // also fails.
  EXPECT_TRUE(warnings(log).empty()) << log.text();

  // Reads the server's own object, without going through a route, so a fault in reading back
  // cannot hide one in storing.
  const auto scene = server.scene(sceneId);
  ASSERT_NE(scene, nullptr);
  const auto& description = scene->getDescription();
  EXPECT_EQ(description.getSceneSettings().name, u"Sunny day & café");
  EXPECT_EQ(description.getVersion().application, "KalvoR21");
  ASSERT_NE(description.getRenderSettings(), nullptr);
  EXPECT_EQ(description.getRenderSettings()->hash, sent.renderSettings.hash);
  ASSERT_NE(scene->findCamera(11), nullptr);
  EXPECT_EQ(scene->findCamera(11)->hash, sent.camera.hash);
  ASSERT_NE(scene->findLight(5), nullptr);
  EXPECT_EQ(scene->findLight(5)->hash, sent.light.hash);
  ASSERT_NE(scene->findVolume(6), nullptr);
  EXPECT_EQ(scene->findVolume(6)->Hash, sent.volume.Hash);
  ASSERT_NE(scene->findMaterial(12), nullptr);
  EXPECT_EQ(scene->findMaterial(12)->getHash(), sent.material.getHash());
  ASSERT_NE(scene->findMaterial(77), nullptr) << "the preview replacement goes under the scene's preview id";
  EXPECT_EQ(scene->findMaterial(77)->Name, "red");
  for (const std::uint64_t id : {30u, 31u, 32u}) {
    ASSERT_NE(scene->findInstance(id), nullptr) << id;
  }
  // Instance 31 came through the batch, so this covers the content of that path as well as the
  // presence checked above.
  EXPECT_EQ(scene->findInstance(31)->hash, sent.description.getInstances().at(31)->hash);

  const auto mesh = scene->findMesh(21);
  ASSERT_NE(mesh, nullptr);
  // The lookup uses the submesh id 21, while MeshId is the id 20 of the mesh it belongs to.
  EXPECT_EQ(mesh->MeshId, Identifier{20});
  ASSERT_EQ(mesh->geometry.getVertexCount(), 50000u);
  // 50000 positions of three 4-byte floats are 600000 bytes. The count is asserted first, so the
  // comparison stays inside both arrays, and equal bytes show that the uploaded pieces were joined
  // in order.
  EXPECT_EQ(std::memcmp(mesh->geometry.getVertices()->data(), sent.mesh->geometry.getVertices()->data(), 600000), 0);
  ASSERT_EQ(mesh->geometry.getIndexCount(), 3000u);
  EXPECT_EQ(*mesh->geometry.getIndices(), *sent.mesh->geometry.getIndices());
  EXPECT_EQ(mesh->VertexHash, sent.mesh->VertexHash);
  EXPECT_EQ(mesh->IndexHash, sent.mesh->IndexHash);

  // Asks through the sender this time: the name travels as a wide string and has to come back
  // equal to the one sent.
  const ImageSearchResult image = sender.findImageResult(u"shader://scene/" + quillo::data::stringToWString(sceneText) +
                                                         u"/ramp");
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.modified, 1234u);
  EXPECT_EQ(image.name, sent.image->name);
}

// What the renderer reports holding after a transfer is what was sent, id for id and hash for hash.
TEST_F(PrydenRestSenderServerTest, TheManifestListsTheIdsAndHashesSent) {
  const SentRecords sent;
  sendAll(sender, sent);
  // Begins after the sending, so that the check below concerns the manifest requests alone.
  LogCapture log;
  const auto manifest = sender.createManifest(sceneId);
  ASSERT_NE(manifest, nullptr);
  EXPECT_TRUE(warnings(log).empty()) << log.text();

  // Returns the entry of a list that holds exactly one. For an empty or longer list it returns a
  // default entry, so the comparison fails without reading past the end.
  const auto only = [](const Manifest& list) {
    const auto entries = list.entryList();
    return entries.size() == 1 ? entries[0] : ManifestEntry{};
  };
  const auto& mesh = *sent.mesh;
  // Submesh 21 with its parent 20; the array manifests below are compared by hash only.
  EXPECT_EQ(only(manifest->meshManifest()), (ManifestEntry{21, 20, mesh.Hash}));
  EXPECT_EQ(only(manifest->materialAssignmentManifest()).hash, mesh.Material.Hash);
  EXPECT_EQ(only(manifest->vertexManifest()).hash, mesh.VertexHash);
  EXPECT_EQ(only(manifest->normalManifest()).hash, mesh.NormalHash);
  EXPECT_EQ(only(manifest->texcoordManifest()).hash, mesh.TexcoordHash);
  EXPECT_EQ(only(manifest->indexManifest()).hash, mesh.IndexHash);
  EXPECT_EQ(manifest->instanceManifest().size(), 3u);
  // The instance sent alone, listed with the id of its mesh as parent.
  EXPECT_EQ(manifest->instanceManifest().getEntry(30), (ManifestEntry{30, 20, sent.instance->hash}));
  EXPECT_EQ(manifest->lightManifest().getEntry(5).hash, sent.light.hash);
  EXPECT_EQ(manifest->volumeManifest().getEntry(6).hash, sent.volume.Hash);
  EXPECT_EQ(manifest->materialManifest().getEntry(12).hash, sent.material.getHash());
  EXPECT_EQ(manifest->cameraManifest().getEntry(11).hash, sent.camera.hash);
  EXPECT_EQ(manifest->renderSettingsManifest().getEntry(3).hash, sent.renderSettings.hash);
}

// The server answers 404 for a kind of a known scene it holds nothing of: that reads as empty,
// not as a failure, or every live update would warn of every kind the scene lacks.
TEST_F(PrydenRestSenderServerTest, KindsASceneLacksAreEmptyWithoutALine) {
  // A scene with a single light: the light list must have one entry while the mesh and camera
  // lists stay empty.
  ASSERT_TRUE(sender.updateScene(sceneId, sceneSettings()));
  ASSERT_TRUE(sender.updateLight(sceneId, Light(Identifier{5})));
  LogCapture log;
  const auto manifest = sender.createManifest(sceneId);
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->lightManifest().size(), 1u);
  EXPECT_TRUE(manifest->meshManifest().empty());
  EXPECT_TRUE(manifest->cameraManifest().empty());
  EXPECT_TRUE(warnings(log).empty()) << log.text();

  // An unknown scene gives null and exactly one line, for its settings. The kinds are not asked
  // for after that 404, or there would be more lines.
  EXPECT_EQ(sender.createManifest(unknownScene), nullptr);
  EXPECT_EQ(senderWarnings(log), std::vector<std::string>{"[REST] GET /scenes/66666666-2222-4333-8444-555555555555/"
                                                          "settings - Status: 404"});
}

TEST_F(PrydenRestSenderServerTest, TheServersRefusalsFailTheirOperationsWithTheStatus) {
  ASSERT_TRUE(sender.updateScene(sceneId, sceneSettings()));
  // Shared by the case below that sends it; the lambda copies the pointer and so keeps the image
  // alive.
  auto noPixels = kalvo::test::patternImage("shader://scene/x/empty", 4, 2);
  noPixels->releaseData();
  MaterialSettings outsideImage(Identifier{13});
  outsideImage.Diffuse.Enabled = true;
  outsideImage.Diffuse.Texture.Href = "/proc/kalvo-test/missing.png";
  const std::string unknownPath = "/scenes/66666666-2222-4333-8444-555555555555";
  // Each case has an operation that must return false and the beginnings of the sender's lines it
  // must leave, in order and with no others.
  const struct {
    const char* name;
    std::function<bool(PrydenRestSender&)> call;
    std::vector<std::string> lines;
  } cases[] = {
      {"a record id of 0", [](PrydenRestSender& s) { return s.updateLight(sceneId, Light(Identifier{0})); },
       {"[REST] PUT " + scenePath + "/lights/0/settings - Status: 404"}},
      {"a record id of all ones", [](PrydenRestSender& s) { return s.updateLight(sceneId, Light(Identifier{})); },
       {"[REST] PUT " + scenePath + "/lights/18446744073709551615/settings - Status: 404"}},
      {"a record of an unknown scene", [](PrydenRestSender& s) { return s.updateCamera(unknownScene, CameraSettings(Identifier{11})); },
       {"[REST] PUT " + unknownPath + "/cameras/11/settings - Status: 404"}},
      {"scene settings of another scene",
       [](PrydenRestSender& s) { return s.updateScene(sceneId, sceneSettings(unknownScene)); },
       {"[REST] PUT " + scenePath + "/settings - Status: 400"}},
      {"an image that is no internal resource",
       [](PrydenRestSender& s) { return s.updateImage(kalvo::test::patternImage("photo.png", 2, 2), 1, sceneId); },
       {"[REST] PUT /images/data?modified=1&owner=" + sceneText + " - Status: 400"}},
      {"an image without pixels", [noPixels](PrydenRestSender& s) { return s.updateImage(noPixels, 1, sceneId); },
       {"[REST] PUT /images/data?modified=1&owner=" + sceneText + " - Status: 400"}},
      {"an image of an unknown owner",
       [](PrydenRestSender& s) {
         // The image name is of the accepted kind here, so the 404 comes from the owner and not
         // from the name.
         return s.updateImage(kalvo::test::patternImage("shader://scene/x/y", 2, 2), 1, unknownScene);
       },
       {"[REST] PUT /images/data?modified=1&owner=66666666-2222-4333-8444-555555555555 - Status: 404"}},
      {"a material naming an image outside the texture folders",
       [outsideImage](PrydenRestSender& s) { return s.updateMaterial(sceneId, outsideImage); },
       {"[REST] PUT " + scenePath + "/materials/13/settings - Status: 422",
        "[REST] PUT " + scenePath + "/materials/13/settings - Error: image \"/proc/kalvo-test/missing.png\": "}},
      {"an array of an unknown scene",
       [](PrydenRestSender& s) {
         // 30000 positions are 360000 bytes, enough for the resumable upload. It leaves two lines:
         // one for the request that opens the upload and one for the upload as a whole.
         return s.updateMeshData(unknownScene, kalvo::test::patternSubmesh(21, 20, 30000, 3),
                                 SerializationDataType::Vertices);
       },
       {"[REST] PUT " + unknownPath + "/meshes/20/vertices?submeshId=21&uploadType=resumable - Status: 404",
        "[REST] PUT (resumable upload) " + unknownPath + "/meshes/20/vertices?submeshId=21 - Status: 404"}},
      {"an array of submesh 0",
       [](PrydenRestSender& s) {
         // Three positions are 36 bytes and go in one plain request, so the refusal leaves a
         // single line without the upload type.
         return s.updateMeshData(sceneId, kalvo::test::patternSubmesh(0, 20, 3, 3), SerializationDataType::Vertices);
       },
       {"[REST] PUT " + scenePath + "/meshes/20/vertices?submeshId=0 - Status: 404"}},
      {"removing a light the scene lacks",
       [](PrydenRestSender& s) { return s.removeLight(sceneId, Identifier{99}); },
       {"[REST] DEL " + scenePath + "/lights/99/settings - Status: 404"}},
      {"activating an unknown scene", [](PrydenRestSender& s) { return s.activateScene(unknownScene).success; },
       {"[REST] GET " + unknownPath + "/activate - Status: 404"}},
      {"rendering an unknown scene", [](PrydenRestSender& s) { return s.render(unknownScene, false).success; },
       {"[REST] GET " + unknownPath + "/render?performTrace=0 - Status: 500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so the lines of one refusal are not counted in the next.
    LogCapture log;
    EXPECT_FALSE(c.call(sender));
    const auto lines = senderWarnings(log);
    // Stops the test on a different count, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(lines.size(), c.lines.size()) << log.text();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Compares only as many characters as are expected. That leaves the rest of a line free,
      // such as the reason after the image path in the 422 case.
      EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]);
    }
  }
  // A refusal must also leave nothing behind: neither the material with the outside image nor the
  // light with id 0 was stored.
  const auto scene = server.scene(sceneId);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->findMaterial(13), nullptr);
  EXPECT_EQ(scene->findLight(0), nullptr);
}

TEST_F(PrydenRestSenderServerTest, QueriesReadWhatTheServerReports) {
  // Values planted in the server's fake render interface. The status 4 must reach the sender,
  // while the 2 of 5 must not, as the reply to a ping leaves them out and the sender reports 1 of
  // 1.
  server.facade.renderApi.status = 4;
  server.facade.renderApi.processed = 2;
  server.facade.renderApi.totalItems = 5;
  LogCapture log;
  RendererPingStatus ping;
  ASSERT_TRUE(sender.ping(timeoutMs, ping));
  EXPECT_EQ(ping.status, 4);
  EXPECT_EQ(ping.currentProcessingIndex, 1) << "the ping reply carries no counters";
  EXPECT_EQ(ping.totalProcessingAmount, 1);
  EXPECT_EQ(sender.getRendererStatus(), 4);
  EXPECT_NE(quillo::data::wstringToString(sender.getSystemInformation()).find("GL Renderer: \n\tfake renderer\n"),
            std::string::npos);

  const SentRecords sent;
  sendAll(sender, sent);
  // Sending records does not make a scene live; the id stays nil until pushUpdate names the scene.
  EXPECT_TRUE(sender.getLiveId().is_nil());
  EXPECT_TRUE(sender.pushUpdate(sceneId).success);
  EXPECT_EQ(sender.getLiveId(), sceneId);
  EXPECT_TRUE(sender.activateScene(sceneId).success);
  EXPECT_EQ(sender.findScene(u"Sunny day & café", false), sceneId);
  // Only a part of the stored name, which must not match.
  EXPECT_TRUE(sender.findScene(u"Sunny day", false).is_nil());

  const SceneRequestResult rendered = sender.render(sceneId, false);
  ASSERT_TRUE(rendered.success);
  EXPECT_NE(rendered.ticketId, 0u);
  const RenderTargetId beauty{1, 0};
  // The request has a ticket but no image yet, so the progress must be something other than 3, the
  // value that means finished.
  EXPECT_NE(sender.getRenderProgress(sceneId, rendered.ticketId, beauty), 3) << "not rendered yet";
  // The test plays the renderer's part: it builds a finished image, labels it with the ticket and
  // target, hands it to the broker and then marks the request as done.
  auto composition = std::make_shared<RenderComposition>(sceneId, std::make_unique<quillo::cg::Image>());
  const auto pixels = kalvo::test::patternImage("result", 4, 2);
  // The header goes first, then the memory of the source's size is allocated and the pixels are
  // copied into it.
  composition->image->copyHeader(*pixels);
  ASSERT_TRUE(composition->image->allocateData(pixels->dataSize()));
  std::memcpy(composition->image->data(), pixels->data(), pixels->dataSize());
  // The ticket and target have to equal those of the request, since the sender asks for the result
  // by both.
  composition->ticket = rendered.ticketId;
  composition->target = beauty;
  server.facade.broker.upsertRenderComposition(composition);
  server.facade.broker.finishedRequest(rendered.ticketId);
  EXPECT_EQ(sender.getRenderProgress(sceneId, rendered.ticketId, beauty), 3);
  const auto result = sender.requestRenderResult(sceneId, rendered.ticketId, beauty);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->image, nullptr);
  EXPECT_EQ(result->image->width, 4);
  EXPECT_EQ(std::memcmp(result->image->data(), pixels->data(), pixels->dataSize()), 0);
  // Covers everything since the ping, including the progress query made before the image was
  // there: waiting is not worth a warning.
  EXPECT_TRUE(warnings(log).empty()) << log.text();

  EXPECT_TRUE(sender.closeRenderer());
  // The fake only records the request, so the server keeps running and the test can read the flag.
  EXPECT_TRUE(server.facade.renderApi.closeRequested);
}

// Takes records away one by one, through the general call and the one for volumes, and then the
// whole scene.
TEST_F(PrydenRestSenderServerTest, RemovalsTakeTheRecordsAway) {
  const SentRecords sent;
  sendAll(sender, sent);
  EXPECT_TRUE(sender.removeObject(sceneId, Identifier{5}, static_cast<std::uint32_t>(RecordKind::Light)));
  EXPECT_TRUE(sender.removeVolume(sceneId, Identifier{6}));
  // Removed by the submesh id 21, not by the mesh id 20 that its instances refer to.
  EXPECT_TRUE(sender.removeObject(sceneId, Identifier{21}, static_cast<std::uint32_t>(RecordKind::Mesh)));
  EXPECT_TRUE(sender.removeObject(sceneId, Identifier{30}, static_cast<std::uint32_t>(RecordKind::Instance)));
  const auto scene = server.scene(sceneId);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->findLight(5), nullptr);
  EXPECT_EQ(scene->findVolume(6), nullptr);
  EXPECT_EQ(scene->findMesh(21), nullptr);
  EXPECT_EQ(scene->findInstance(30), nullptr);
  // Instance 31 refers to the removed mesh and must still be there: a removal takes the named
  // record and not those that point to it.
  EXPECT_NE(scene->findInstance(31), nullptr);

  EXPECT_TRUE(sender.removeScene(sceneId));
  EXPECT_EQ(server.scene(sceneId), nullptr);
  // Asking for the settings of a removed scene gives null, the sender's view of the same removal.
  EXPECT_EQ(sender.getSceneSettings(sceneId), nullptr);
}

}  // namespace
}  // namespace pryden::shared
