#include <chrono>
#include <memory>
#include <string>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "detail/DocumentParse.h"
#include "host/scenario/HostScenario.h"
#include "plugin/senders/PrydenRestSender.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SubmeshJson.h"
#include "support/KalvoProgram.h"
#include "support/LogCapture.h"

// A parsed document sent to the real program with the plug-in's REST sender, as a transfer sends
// what the tracking forwarded, and read back through the program's own routes.

namespace pryden {
namespace {

using namespace std::chrono_literals;
using kalvo::test::httpGet;
using quillo::data::Identifier;

const std::string kSceneText = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f";
const quillo::data::Uuid kSceneId = quillo::data::uuidFromString(kSceneText);
const std::string kRoutes = "/pryden/v1/scenes/" + kSceneText;

// The document the program answers a GET with, through the text form as the comparison reads both;
// null when it answers anything but 200.
web::json::value readBack(int port, const std::string& path) {
  const auto answer = httpGet(port, path, 10s);
  EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
  return answer.status == 200 ? web::json::value::parse(answer.body) : web::json::value::null();
}

web::json::value throughText(const web::json::value& value) { return web::json::value::parse(value.serialize()); }

class C4dSceneParserDocumentGLTest : public kalvo::test::KalvoProgramTest {
protected:
  kvhost::HostScenario host;
};

TEST_F(C4dSceneParserDocumentGLTest, AParsedDocumentReachesTheProgramRecordForRecord) {
  test::DocumentParse parse(host, test::parsingTestData("parse-scene.kvdoc.json"), kSceneId);
  ASSERT_NE(parse.document(), nullptr) << parse.error;
  ASSERT_TRUE(parse.parse());
  const shared::SceneDescription& parsed = parse.description;
  ASSERT_EQ(parsed.getMeshes().size(), 4u);
  ASSERT_EQ(parsed.getInstances().size(), 5u);

  const int port = kalvo::test::unusedLoopbackPort();
  auto program = start("parsed", port, lockName());
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();
  // Generous: the program renders while it is asked, on a machine that may be busy.
  shared::PrydenRestSender sender("http://localhost:" + std::to_string(port) + "/pryden/v1", 30000);
  kalvo::test::LogCapture log;

  ASSERT_TRUE(sender.updateScene(kSceneId, parsed.getSceneSettings()));
  EXPECT_TRUE(sender.updatePluginVersion(kSceneId, parsed.getVersion()));
  ASSERT_NE(parsed.getRenderSettings(), nullptr);
  EXPECT_TRUE(sender.updateRenderSettings(kSceneId, *parsed.getRenderSettings()));
  ASSERT_NE(parsed.getCamera(), nullptr);
  EXPECT_TRUE(sender.updateCamera(kSceneId, *parsed.getCamera()));
  EXPECT_EQ(sender.updateMeshes(kSceneId, parsed, &parse.manifest), 4);
  for (const auto& [id, mesh] : parsed.getMeshes()) {
    for (const auto kind : {shared::SerializationDataType::Vertices, shared::SerializationDataType::Normals,
                            shared::SerializationDataType::Texcoords, shared::SerializationDataType::Indices}) {
      EXPECT_TRUE(sender.updateMeshData(kSceneId, mesh, kind)) << id.value << " " << static_cast<int>(kind);
    }
  }
  EXPECT_TRUE(sender.updateInstances(kSceneId, parsed));
  EXPECT_FALSE(log.contains(quillo::logging::Level::Warning, "[REST]")) << log.text();

  // Every submesh and instance reads back as it was parsed.
  for (const auto& [id, mesh] : parsed.getMeshes()) {
    SCOPED_TRACE(mesh->Name);
    EXPECT_EQ(readBack(port, kRoutes + "/meshes/" + std::to_string(id.value) + "/settings"),
              throughText(shared::writeMeshSettings(*mesh)));
  }
  for (const auto& [id, instance] : parsed.getInstances()) {
    SCOPED_TRACE(id.value);
    EXPECT_EQ(readBack(port, kRoutes + "/instances/" + std::to_string(id.value) + "/settings"),
              throughText(shared::writeInstanceSettings(*instance)));
  }

  // The program holds exactly those records, and each array's content hash, taken over the bytes
  // it received, is the one the parse made of its own: the arrays arrived byte for byte.
  const auto held = sender.createManifest(kSceneId);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->meshManifest().size(), parsed.getMeshes().size());
  EXPECT_EQ(held->instanceManifest().size(), parsed.getInstances().size());
  for (const auto& [id, mesh] : parsed.getMeshes()) {
    SCOPED_TRACE(mesh->Name);
    EXPECT_EQ(held->meshManifest().getEntry(id), (shared::ManifestEntry{id, mesh->MeshId, mesh->Hash}));
    EXPECT_EQ(held->vertexManifest().getEntry(id).hash, mesh->VertexHash);
    EXPECT_EQ(held->normalManifest().getEntry(id).hash, mesh->NormalHash);
    EXPECT_EQ(held->texcoordManifest().getEntry(id).hash, mesh->TexcoordHash);
    EXPECT_EQ(held->indexManifest().getEntry(id).hash, mesh->IndexHash);
    EXPECT_EQ(held->materialAssignmentManifest().getEntry(id).hash, mesh->Material.Hash);
  }
  for (const auto& [id, instance] : parsed.getInstances()) {
    EXPECT_EQ(held->instanceManifest().getEntry(id), (shared::ManifestEntry{id, instance->modelId, instance->hash}));
  }

  EXPECT_TRUE(sender.removeScene(kSceneId));
  EXPECT_TRUE(sender.closeRenderer());
  EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
}

}  // namespace
}  // namespace pryden
