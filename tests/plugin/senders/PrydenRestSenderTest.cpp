/*
 * Tests the requests, results and warning lines of PrydenRestSender over real HTTP on the loopback
 * interface. A typical test starts a LoopbackHttpServer with a scripted handler, builds a sender
 * on baseOf(server), opens a LogCapture, calls one operation, and then compares three things: the
 * returned value, the requests the server recorded, and the warnings logged. Results of different
 * types are turned into strings by the text overloads, so that one table can hold many operations.
 * Uploads of large arrays use a second set of helpers, which script an opening reply and a
 * sequence of piece replies. The log is captured before the call under test, because the warnings
 * are compared as a complete list.
 */
#include "plugin/senders/PrydenRestSender.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "detail/TestRecords.h"
#include "detail/WarningLines.h"
#include "platform/Debugger.h"
#include "platform/fakes/ScopedDebuggerOverride.h"
#include "plugin/senders/RestSender.h"
#include "plugin/senders/SystemInformationReport.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/VersionInformation.h"
#include "scenemodel/VolumeObject.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

namespace pryden::shared {
namespace {

using kalvo::test::LogCapture;
using kalvo::test::LoopbackHttpServer;
using quillo::data::Identifier;
using quillo::data::Uuid;
using quillo::logging::Level;
using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// Generous for loopback, so only the time-out tests ever see one.
constexpr std::int32_t timeoutMs = 5000;

// The spelling matters as well as the value: results are compared as strings made by uuidToString,
// so this must be the exact form that function returns, lower case and without braces.
const std::string sceneText = "0c4f4a3e-1b2c-4d5e-8f90-a1b2c3d4e5f6";
// Constants at namespace scope are initialised in the order they are written within a source file,
// so sceneText has to stay above this line and above scenePath.
const Uuid sceneId = quillo::data::uuidFromString(sceneText);
const std::string scenePath = "/scenes/" + sceneText;

// There is no slash at the end, since the targets in the tables begin with one. The sender gets
// this whole address, while its log lines show just the part of the target below it.
std::string baseOf(const LoopbackHttpServer& server) { return server.baseUrl() + "/pryden/v1"; }

std::vector<std::string> warnings(const LogCapture& log) { return kalvo::test::warningLines(log); }

// A server that answers every request with this status and body.
LoopbackHttpServer::Handler answering(int status, std::string body, std::string contentType = "application/json") {
  // Captures copies, because the handler runs after this function has returned and its parameters
  // are gone.
  return [=](const Request&) {
    Response response{status, body};
    response.contentType = contentType;
    return response;
  };
}

// An integer passed to text would convert to bool and come out as "true", so counts and statuses
// in the tables go through std::to_string instead.
std::string text(bool value) { return value ? "true" : "false"; }
// The ticket is printed as an integer with all its digits, so a ticket near the top of the
// unsigned 64-bit range shows any rounding on the way.
std::string text(const SceneRequestResult& r) {
  return quillo::data::uuidToString(r.sceneId) + " " + text(r.success) + " " + std::to_string(r.ticketId);
}
// The quotes make an empty name visible: a search that found nothing reads 0x0 0 "".
std::string text(const ImageSearchResult& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " " + std::to_string(r.modified) + " \"" +
         r.name + "\"";
}
// Prints the status first and then the two counters, so a record started as {9, 9, 9} reads "9 9
// 9" for as long as nobody writes to it.
std::string text(const RendererPingStatus& s) {
  return std::to_string(s.status) + " " + std::to_string(s.currentProcessingIndex) + " " +
         std::to_string(s.totalProcessingAmount);
}
// A null pointer and a composition without an image both read "none", so a test using this cannot
// tell the two apart.
std::string text(const std::shared_ptr<RenderComposition>& c) {
  return c && c->image ? std::to_string(c->image->width) + "x" + std::to_string(c->image->height) : "none";
}

// Inserting a stream buffer copies from its current position to its end, so the buffer is used up
// afterwards. A buffer that yields nothing sets the fail bit of the output stream, but the string
// returned is then simply empty.
std::string bytesOf(std::streambuf& stream) {
  std::ostringstream out;
  out << &stream;
  return out.str();
}

// Builds the reply body with the same stream class the scene model provides for manifests, so the
// tests hold no byte layout of their own for it.
std::string manifestBody(const std::vector<ManifestEntry>& entries) {
  ManifestStream stream(entries);
  return bytesOf(stream);
}

// Builds the binary reply to a render result request. The image takes its header from a pattern
// image first and its storage second, and just then the pixels; compositionBody(4, 2) is what
// requestRenderResult has to turn back into "4x2".
std::string compositionBody(int width, int height) {
  auto composition = std::make_shared<RenderComposition>(sceneId, std::make_unique<quillo::cg::Image>());
  auto pattern = kalvo::test::patternImage("result", width, height);
  composition->image->copyHeader(*pattern);
  EXPECT_TRUE(composition->image->allocateData(pattern->dataSize()));
  std::memcpy(composition->image->data(), pattern->data(), pattern->dataSize());
  RenderCompositionData data;
  EXPECT_TRUE(data.setComposition(composition));
  const auto bytes = data.toBytes();
  // Builds the string from an iterator pair, so zero bytes inside the data are kept; going through
  // a C string would cut the body at the first of them.
  return {bytes.begin(), bytes.end()};
}

// The scene the batch operations send: meshes 4, 9 and 12, instances 30 and 31.
std::shared_ptr<SceneDescription> batchScene() {
  // The first two arguments of patternSubmesh are the submesh id and the mesh id, as the address
  // /meshes/7/normals?submeshId=8 for patternSubmesh(8, 7, ...) shows. Here submesh 4 belongs to
  // mesh 104, 9 to 109 and 12 to 112, and both instances refer to mesh 104. Several tests rely on
  // these ids and on there being three meshes.
  auto scene = std::make_shared<SceneDescription>(sceneId);
  for (const std::uint64_t id : {4u, 9u, 12u}) {
    scene->upsertMesh(kalvo::test::patternSubmesh(id, id + 100, 3, 3));
  }
  for (const std::uint64_t id : {30u, 31u}) {
    auto instance = std::make_shared<InstanceSettings>(Identifier{id});
    instance->modelId = 104;
    // Computed after the model id is set. A field added to this record belongs above this line, so
    // that the hash is taken from the record as it is sent.
    instance->hash = instance->computeHash();
    scene->upsertInstance(instance);
  }
  return scene;
}

// One row of the operation table: what the operation sends, what the server answers when it
// succeeds, and the result and log line for each status.
struct Operation {
  const char* name;
  // Runs the operation and gives its result as text, which is what successResult and failureResult
  // are compared with.
  std::function<std::string(PrydenRestSender&)> call;
  const char* method;
  std::string target;          // below /pryden/v1
  std::string contentType;     // of the request's body; empty for none
  std::string bodyStart;       // a JSON body's member, or a binary body's first four bytes
  std::vector<int> success;    // statuses the operation accepts
  std::string successResult;   // with `reply` as the body
  std::string failureResult;
  std::string logPrefix;       // of the status line; empty: none is logged
  // The members from here on have defaults, so a row can stop after logPrefix. They are filled by
  // position: a row that needs silent must also spell out reply, replyType and separator.
  std::string reply = "{}";
  std::string replyType = "application/json";
  std::string separator = " - Status: ";
  std::vector<int> silent = {};  // failing statuses without a line
};

// Rows worth knowing before a change: the render ticket 18446744073709551557 and the image's
// Modified value 18446744073709551615 fit neither a signed 64-bit integer nor a double exactly, so
// they prove that the numbers are read as unsigned integers. The image height 2.9 has to arrive as
// 2, cut and not rounded. removeLight and removeObject with code 5 send the same request, but the
// first logs "DEL" and the second "DELETE".
std::vector<Operation> operations() {
  // Differs from sceneId, so a result holding this id can have come just from the reply and not
  // from the request.
  const std::string otherScene = "7d6c5b4a-3928-4716-a5b4-c3d2e1f00918";
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 4, 6);
  const auto image = kalvo::test::patternImage("shader://scene/x/grading-luttexture", 4, 2);
  const auto scene = batchScene();
  SceneSettings settings(sceneId);
  // The ampersand and the accented letter check that the name survives the conversions between
  // UTF-16 and UTF-8 in both directions: findScene sends it, and getSceneSettings reads it back.
  settings.name = u"Sunny day & café";
  VersionInformation version;
  version.application = "KalvoR21";
  // The ids of these records differ from one another, so an address built from the wrong record
  // would show up in the target.
  RenderSettings renderSettings(Identifier{3});
  CameraSettings camera(Identifier{11});
  Light light(Identifier{5});
  VolumeObject volume(Identifier{6});
  MaterialSettings material(Identifier{12});
  auto instance = std::make_shared<InstanceSettings>(Identifier{30});
  // Used twice below: serialised into the reply, and passed through formatSystemInformation for
  // the expected text. The row therefore checks that the sender applies that function to the
  // "SystemInformation" member, not how the text is laid out.
  web::json::value information = web::json::value::parse(R"({"glRenderer": "llvmpipe", "vram": 2048})");

  const auto ok = [](bool success) { return text(success); };
  // The lambdas capture by value, because they are called after this function has returned and its
  // locals are gone. The submesh, the image and the batch scene are held through shared pointers,
  // so copying a row does not copy their data.
  return {
      {"ping",
       [](PrydenRestSender& s) {
         // Starting from 9 shows which members a call writes. The reply's status 260 arrives as 4,
         // which is 260 - 256, and the counters the reply lacks become 1, giving "true 4 1 1".
         // After a failure the record still reads "9 9 9".
         RendererPingStatus status{9, 9, 9};
         const bool answered = s.ping(timeoutMs, status);
         return text(answered) + " " + text(status);
       },
       "GET", "/status/ping", "", "", {200}, "true 4 1 1", "false 9 9 9", "[REST] GET ",
       R"({"Status": 260, "LiveId": ")" + otherScene + R"(", "ApplicationInfo": {}})"},
      {"closeRenderer", [ok](PrydenRestSender& s) { return ok(s.closeRenderer()); }, "GET", "/status/closeRenderer", "",
       "", {200}, "true", "false", ""},
      {"getRendererStatus", [](PrydenRestSender& s) { return std::to_string(s.getRendererStatus()); }, "GET",
       "/status/renderStatus", "", "", {200}, "3", "0", "[REST] GET ", R"({"Status": 3})"},
      {"getLiveId", [](PrydenRestSender& s) { return quillo::data::uuidToString(s.getLiveId()); }, "GET",
       "/status/ping", "", "", {200}, otherScene, "00000000-0000-0000-0000-000000000000", "",
       R"({"Status": 4, "LiveId": ")" + otherScene + "\"}"},
      {"getRenderProgress",
       [](PrydenRestSender& s) { return std::to_string(s.getRenderProgress(sceneId, 42, {1, 0})); }, "GET",
       scenePath + "/renderProgress?ticketId=42&target=1&targetId=0", "", "", {200}, "3", "0", "[REST] GET ",
       R"({"CompositionStatus": 3})"},
      {"getSystemInformation",
       [](PrydenRestSender& s) { return quillo::data::wstringToString(s.getSystemInformation()); }, "GET",
       "/status/systemInformation", "", "", {200}, quillo::data::wstringToString(formatSystemInformation(information)),
       "", "[REST] GET ", R"({"SystemInformation": )" + information.serialize() + "}"},
      {"activateScene", [](PrydenRestSender& s) { return text(s.activateScene(sceneId)); }, "GET",
       scenePath + "/activate", "", "", {200}, sceneText + " true 0", sceneText + " false 0", "[REST] GET "},
      {"pushUpdate", [](PrydenRestSender& s) { return text(s.pushUpdate(sceneId)); }, "GET", scenePath + "/pushUpdate",
       "", "", {200}, sceneText + " true 0", sceneText + " false 0", "[REST] GET "},
      {"render", [](PrydenRestSender& s) { return text(s.render(sceneId, false)); }, "GET",
       scenePath + "/render?performTrace=0", "", "", {200}, sceneText + " true 18446744073709551557",
       sceneText + " false 0", "[REST] GET ", R"({"ticketId": 18446744073709551557})"},
      {"render with a trace", [](PrydenRestSender& s) { return text(s.render(sceneId, true)); }, "GET",
       scenePath + "/render?performTrace=1", "", "", {200}, sceneText + " true 17", sceneText + " false 0",
       "[REST] GET ", R"({"ticketId": 17})"},
      {"requestRenderResult", [](PrydenRestSender& s) { return text(s.requestRenderResult(sceneId, 7, {1, 0})); },
       "GET", scenePath + "/renderResult?ticketId=7&target=1&targetId=0", "", "", {200}, "4x2", "none",
       "[REST] GET ", compositionBody(4, 2), "application/octet-stream"},
      {"findScene",
       [](PrydenRestSender& s) { return quillo::data::uuidToString(s.findScene(u"Sunny day & café", true)); },
       "POST", "/scenes/00000000-0000-0000-0000-000000000000/search?search=byName", "application/json", "Name", {200},
       otherScene, "00000000-0000-0000-0000-000000000000", "[REST] POST ",
       R"({"Scene": {"Id": ")" + otherScene + R"(", "Name": "Sunny day & café"}})"},
      {"findImageResult",
       [](PrydenRestSender& s) { return text(s.findImageResult(u"shader://scene/x/grading-luttexture")); }, "POST",
       "/images/search?search=byName", "application/json", "Name", {200},
       "4x2 18446744073709551615 \"shader://scene/x/grading-luttexture\"", "0x0 0 \"\"", "[REST] POST ",
       R"({"Image": {"Width": 4, "Height": 2.9, "Modified": 18446744073709551615, "Name": "shader://scene/x/grading-luttexture"}})",
       "application/json", " - Status:  "},
      {"getSceneSettings",
       [](PrydenRestSender& s) {
         // The result is empty when the request fails, so it is tested before the name is read.
         const auto found = s.getSceneSettings(sceneId);
         return found ? quillo::data::wstringToString(found->name) : std::string("none");
       },
       "GET", scenePath + "/settings", "", "", {200}, "Sunny day & café", "none", "[REST] GET ",
       writeSceneSettings(settings).serialize()},
      {"fetchManifest",
       [](PrydenRestSender& s) {
         // A missing list and an empty one are different results: "none" would otherwise read "0".
         // Statuses 204 and 404 both give "none" without a warning, because they are in this row's
         // silent list; 500 gives "none" with one.
         const auto list = s.fetchManifest(sceneId, u"lights");
         return list ? std::to_string(list->size()) : std::string("none");
       },
       "GET", scenePath + "/manifest/lights?format=binary", "", "", {200}, "2", "none", "[REST] GET ",
       manifestBody({{5, 0, 50}, {6, 0, 60}}), "application/octet-stream", " - Status: ", {204, 404}},
      {"updateScene", [=](PrydenRestSender& s) { return ok(s.updateScene(sceneId, settings)); }, "PUT",
       scenePath + "/settings", "application/json", "Scene", {200, 201}, "true", "false", "[REST] PUT "},
      {"updatePluginVersion", [=](PrydenRestSender& s) { return ok(s.updatePluginVersion(sceneId, version)); }, "PUT",
       scenePath + "/version", "application/json", "Version", {200}, "true", "false", "[REST] PUT "},
      {"updateRenderSettings",
       [=](PrydenRestSender& s) { return ok(s.updateRenderSettings(sceneId, renderSettings)); }, "PUT",
       scenePath + "/renderSettings/3/settings", "application/json", "RenderSetting", {201}, "true", "false",
       "[REST] PUT "},
      {"updateCamera", [=](PrydenRestSender& s) { return ok(s.updateCamera(sceneId, camera)); }, "PUT",
       scenePath + "/cameras/11/settings", "application/json", "Camera", {201}, "true", "false", "[REST] PUT "},
      {"updateLight", [=](PrydenRestSender& s) { return ok(s.updateLight(sceneId, light)); }, "PUT",
       scenePath + "/lights/5/settings", "application/json", "Light", {201}, "true", "false", "[REST] PUT "},
      {"removeLight", [=](PrydenRestSender& s) { return ok(s.removeLight(sceneId, Identifier{5})); }, "DELETE",
       scenePath + "/lights/5/settings", "", "", {200}, "true", "false", "[REST] DEL "},
      {"updateVolume", [=](PrydenRestSender& s) { return ok(s.updateVolume(sceneId, volume)); }, "PUT",
       scenePath + "/volumes/6/settings", "application/json", "VolumeObject", {201}, "true", "false", "[REST] PUT "},
      {"removeVolume", [=](PrydenRestSender& s) { return ok(s.removeVolume(sceneId, Identifier{6})); }, "DELETE",
       scenePath + "/volumes/6/settings", "", "", {200}, "true", "false", "[REST] DEL "},
      {"updateMaterial", [=](PrydenRestSender& s) { return ok(s.updateMaterial(sceneId, material)); }, "PUT",
       scenePath + "/materials/12/settings", "application/json", "Material", {201}, "true", "false", "[REST] PUT "},
      {"updatePreviewMaterial", [=](PrydenRestSender& s) { return ok(s.updatePreviewMaterial(sceneId, material)); },
       "PUT", scenePath + "/materials/12/settings?replace=PreviewMaterial", "application/json", "Material", {201},
       "true", "false", "[REST] PUT "},
      {"updateInstance", [=](PrydenRestSender& s) { return ok(s.updateInstance(sceneId, instance)); }, "PUT",
       scenePath + "/instances/30/settings", "application/json", "Instance", {200, 201}, "true", "false",
       "[REST] PUT "},
      {"updateInstances", [=](PrydenRestSender& s) { return ok(s.updateInstances(sceneId, *scene)); }, "PUT",
       scenePath + "/instances/0/settings?format=binary", "application/octet-stream", "CHNK", {200, 201}, "true",
       "false", "[REST] PUT "},
      {"updateMeshes", [=](PrydenRestSender& s) { return std::to_string(s.updateMeshes(sceneId, *scene, nullptr)); },
       "PUT", scenePath + "/meshes/0/settings?format=binary", "application/octet-stream", "CHNK", {201}, "3", "-1",
       "[REST] PUT "},
      {"updateMeshData",
       [=](PrydenRestSender& s) { return ok(s.updateMeshData(sceneId, submesh, SerializationDataType::Normals)); },
       "PUT", scenePath + "/meshes/7/normals?submeshId=8", "application/octet-stream", "MESH", {200, 201}, "true",
       "false", "[REST] PUT "},
      {"updateImage", [=](PrydenRestSender& s) { return ok(s.updateImage(image, 1234, sceneId)); }, "PUT",
       "/images/data?modified=1234&owner=" + sceneText, "application/octet-stream", "GAMI", {200, 201}, "true",
       "false", "[REST] PUT "},
      {"removeObject", [=](PrydenRestSender& s) { return ok(s.removeObject(sceneId, Identifier{5}, 5)); }, "DELETE",
       scenePath + "/lights/5/settings", "", "", {200}, "true", "false", "[REST] DELETE "},
      {"removeScene", [=](PrydenRestSender& s) { return ok(s.removeScene(sceneId)); }, "DELETE",
       scenePath + "/settings", "", "", {200}, "true", "false", "[REST] DELETE "},
  };
}

// Every operation sends its one request as the renderer expects it, and turns each reply into its
// result and, for a failure, its exact log line.
TEST(PrydenRestSenderTest, EveryOperationSendsItsRequestAndJudgesTheReply) {
  // The temporary vector lives until the loop ends, so the reference to each row stays valid.
  for (const Operation& operation : operations()) {
    // Both 200 and 201 are tried because operations differ in which they accept: updateLight takes
    // 201 and fails on 200, removeLight is the other way round, and updateScene takes both. A
    // sender that accepted the whole 2xx range would fail here.
    for (const int status : {200, 201, 404, 500}) {
      SCOPED_TRACE(std::string(operation.name) + " answered " + std::to_string(status));
      // A new server for each status keeps the recorded requests down to those of this one call.
      LoopbackHttpServer server(answering(status, operation.reply, operation.replyType));
      PrydenRestSender sender(baseOf(server), timeoutMs);
      LogCapture log;
      const std::string result = operation.call(sender);

      const auto requests = server.requests();
      // Asserts rather than expects, since the next line indexes the list. A failed assertion
      // leaves the whole test, so the remaining rows are not run.
      ASSERT_EQ(requests.size(), 1u);
      const Request& request = requests[0];
      EXPECT_EQ(request.method, operation.method);
      EXPECT_EQ(request.target, "/pryden/v1" + operation.target);
      if (operation.contentType.empty()) {
        EXPECT_TRUE(request.body.empty());
      } else {
        // Header names are looked up in lower case, the form in which the server's map holds them.
        // Just the start of the value is compared, so a parameter such as a charset may follow the
        // type.
        EXPECT_EQ(request.headers.at("content-type").substr(0, operation.contentType.size()), operation.contentType);
        EXPECT_EQ(request.headers.at("content-length"), std::to_string(request.body.size())) << "declared, not chunked";
        if (operation.contentType == "application/json") {
          EXPECT_TRUE(web::json::value::parse(request.body).has_field(operation.bodyStart)) << request.body;
        } else {
          // Binary bodies are recognised by their first four bytes, "CHNK" for batches, "MESH" for
          // a single array and "GAMI" for images; their content is checked in other tests.
          EXPECT_EQ(request.body.substr(0, 4), operation.bodyStart);
        }
      }

      const bool isSuccess = std::find(operation.success.begin(), operation.success.end(), status) !=
                             operation.success.end();
      // An empty logPrefix silences all failing statuses of an operation, as for closeRenderer and
      // getLiveId, while silent names single ones.
      const bool isSilent = operation.logPrefix.empty() ||
                            std::find(operation.silent.begin(), operation.silent.end(), status) != operation.silent.end();
      EXPECT_EQ(result, isSuccess ? operation.successResult : operation.failureResult);
      const auto lines = warnings(log);
      if (isSuccess || isSilent) {
        EXPECT_TRUE(lines.empty()) << log.text();
        continue;
      }
      ASSERT_EQ(lines.size(), 1u) << log.text();
      // The log shows the target without /pryden/v1, for example "[REST] PUT
      // /scenes/<id>/lights/5/settings - Status: 404". The separator is part of the row because
      // findImageResult's line has two spaces before the status.
      const std::string expected =
          operation.logPrefix + operation.target + operation.separator + std::to_string(status);
      // The ping's line also gives the time the request took, which changes from run to run, so
      // just its fixed parts are compared: " took: " is the 7 characters after the status, and "
      // ms" the last 3 of the line.
      if (std::string(operation.name) == "ping") {
        EXPECT_EQ(lines[0].substr(0, expected.size() + 7), expected + " took: ") << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " ms");
      } else {
        EXPECT_EQ(lines[0], expected);
      }
    }
  }
}

TEST(PrydenRestSenderTest, FindSceneSendsTheNameAsUtf8Text) {
  // The reply has a scene but no "Id", so the request succeeds and the result is still the nil id.
  LoopbackHttpServer server([](const Request&) { return Response{200, R"({"Scene": {"Name": ""}})"}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  EXPECT_TRUE(sender.findScene(u"Sunny day & café", false).is_nil()) << "a scene without an id is none";
  const auto body = web::json::value::parse(server.requests().at(0).body);
  // The letter é is one UTF-16 unit in the argument and the two bytes C3 A9 in the body. Writing
  // the bytes out keeps the expectation independent of the encoding of this source file.
  EXPECT_EQ(body.at("Name").as_string(), "Sunny day & caf\xc3\xa9");
  EXPECT_FALSE(body.at("IsMaterialPreview").as_bool());
}

// A 200 with an empty JSON object is a readable reply: the operations succeed and use defaults for
// what is missing. Values of the wrong type are a different matter and fail, as the next test
// shows.
TEST(PrydenRestSenderTest, RepliesWithoutTheExpectedMembersGiveTheDefaults) {
  const struct {
    const char* name;
    std::function<std::string(PrydenRestSender&)> call;
    std::string expected;
    const char* warning;  // nullptr: none
  } cases[] = {
      {"ping counters not reported", [](PrydenRestSender& s) {
         // The nines must be overwritten here: a missing status becomes 0 and each missing counter
         // 1, so the record reads "0 1 1" and not "9 9 9".
         RendererPingStatus status{9, 9, 9};
         const bool answered = s.ping(timeoutMs, status);
         return text(answered) + " " + text(status);
       }, "true 0 1 1", nullptr},
      {"render without a ticket", [](PrydenRestSender& s) { return text(s.render(sceneId, false)); },
       sceneText + " true 0", nullptr},
      {"progress without a status", [](PrydenRestSender& s) {
         // A missing progress gives 0, the same value as a failed request; the warning is what
         // tells the two apart.
         return std::to_string(s.getRenderProgress(sceneId, 1, {1, 0}));
       }, "0", "[REST] GET Could not parse render progress!"},
      {"no system information", [](PrydenRestSender& s) {
         return quillo::data::wstringToString(s.getSystemInformation());
       }, "", "[REST] No system information!"},
      {"no image", [](PrydenRestSender& s) { return text(s.findImageResult(u"a.png")); }, "0x0 0 \"\"", nullptr},
      {"no live scene", [](PrydenRestSender& s) { return quillo::data::uuidToString(s.getLiveId()); },
       "00000000-0000-0000-0000-000000000000", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([](const Request&) { return Response{200, "{}"}; });
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_EQ(c.call(sender), c.expected);
    const auto lines = warnings(log);
    // A null warning means that the log has to stay empty, not that the log is left unchecked.
    if (c.warning == nullptr) {
      EXPECT_TRUE(lines.empty()) << log.text();
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.warning});
    }
  }
}

// A reply the sender cannot read ends the operation with its failure result and the reason, never
// an exception.
TEST(PrydenRestSenderTest, RepliesThatCannotBeReadFailWithTheirReason) {
  // Valid JSON that is too long: the padding alone is 64 << 20 = 67108864 bytes, exactly the bound
  // named in the expected reason, and the text around it takes the body past that. The ticket 1 in
  // front must not reach the result.
  std::string overBound = R"({"ticketId": 1, "padding": ")";
  overBound.append(static_cast<std::size_t>(64) << 20, 'x');
  overBound += "\"}";
  // The failure result still carries the id of the scene asked for; success is false and the
  // ticket 0.
  const std::string failedRender = text(SceneRequestResult{sceneId, false, 0});
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    std::function<std::string(PrydenRestSender&)> call;
    std::string expected;
    std::string reason;
  } cases[] = {
      {"over the bound", overBound, "application/json",
       [](PrydenRestSender& s) { return text(s.render(sceneId, false)); }, failedRender,
       "the body is longer than 67108864 bytes"},
      {"not JSON", "ticket 17", "text/plain", [](PrydenRestSender& s) { return text(s.render(sceneId, false)); },
       failedRender, "the body is not JSON (content type \"text/plain\")"},
      {"no JSON document", "{\"ticketId\": ", "application/json",
       [](PrydenRestSender& s) { return text(s.render(sceneId, false)); }, failedRender,
       "the body is no JSON document"},
      {"a ticket that is a string", R"({"ticketId": "17"})", "application/json; charset=utf-8",
       [](PrydenRestSender& s) { return text(s.render(sceneId, false)); }, failedRender,
       "\"ticketId\" is not a number"},
      {"a negative ticket", R"({"ticketId": -17})", "application/json",
       [](PrydenRestSender& s) { return text(s.render(sceneId, false)); }, failedRender, "\"ticketId\" is negative"},
      {"not an object", "[17]", "application/json", [](PrydenRestSender& s) { return text(s.render(sceneId, false)); },
       failedRender, "the reply is not a JSON object"},
      {"a status that is a string", R"({"Status": "up"})", "application/json",
       [](PrydenRestSender& s) {
         // A reply that fails to read must leave the caller's record alone, hence the expected
         // "false 9 9 9".
         RendererPingStatus status{9, 9, 9};
         const bool answered = s.ping(timeoutMs, status);
         return text(answered) + " " + text(status);
       },
       "false 9 9 9", "\"Status\" is not a number"},
      {"a live id that is no UUID", R"({"LiveId": "scene-1"})", "application/json",
       [](PrydenRestSender& s) { return quillo::data::uuidToString(s.getLiveId()); },
       "00000000-0000-0000-0000-000000000000", "\"LiveId\" is no UUID: \"scene-1\""},
      {"a scene that is no object", R"({"Scene": "x"})", "application/json",
       [](PrydenRestSender& s) { return quillo::data::uuidToString(s.findScene(u"x", false)); },
       "00000000-0000-0000-0000-000000000000", "\"Scene\" is not an object"},
      {"an image width that is a string", R"({"Image": {"Width": "4", "Height": 2}})", "application/json",
       [](PrydenRestSender& s) { return text(s.findImageResult(u"a.png")); }, "0x0 0 \"\"",
       "\"Width\" is not a number"},
      {"a progress that is a boolean", R"({"CompositionStatus": true})", "application/json",
       [](PrydenRestSender& s) { return std::to_string(s.getRenderProgress(sceneId, 1, {1, 0})); }, "0",
       "\"CompositionStatus\" is not a number"},
      {"scene settings of another scene", R"({"Scene": {"Id": "7d6c5b4a-3928-4716-a5b4-c3d2e1f00918"}})",
       "application/json",
       [](PrydenRestSender& s) { return std::string(s.getSceneSettings(sceneId) ? "some" : "none"); }, "none",
       "it holds the settings of scene 7d6c5b4a-3928-4716-a5b4-c3d2e1f00918"},
      {"scene settings with a malformed id", R"({"Scene": {"Id": "x"}})", "application/json",
       [](PrydenRestSender& s) { return std::string(s.getSceneSettings(sceneId) ? "some" : "none"); }, "none",
       "the scene settings do not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Status 200 throughout, so a failure can come just from reading the body.
    LoopbackHttpServer server(answering(200, c.body, c.contentType));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_EQ(c.call(sender), c.expected);
    const auto lines = warnings(log);
    ASSERT_EQ(lines.size(), 1u) << log.text();
    // Searches for the reason inside the line instead of comparing the whole line, because what
    // stands before it depends on the operation.
    EXPECT_NE(lines[0].find(" - the reply could not be read: " + c.reason), std::string::npos) << lines[0];
  }
}

// A time-out of -1 lets the sender choose: 1000 ms normally and 600000 ms, ten minutes, with a
// debugger attached. Other values are kept as given, including 0, whether or not a debugger is
// there.
TEST(PrydenRestSenderTest, TimeOutFollowsTheDebuggerUnlessOneIsGiven) {
  const struct {
    std::int32_t given;
    // Without a value the real state of the process decides. The expected time-out of that row
    // asks the platform too, so the test also passes when it is itself run under a debugger.
    std::optional<bool> isDebuggerAttached;
    std::int32_t expected;
  } cases[] = {{-1, std::nullopt, quillo::platform::isTracerAttached() ? 600000 : 1000},
               {-1, false, 1000},
               {-1, true, 600000},
               {0, true, 0},
               {250, true, 250},
               {250, false, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + (c.isDebuggerAttached ? (*c.isDebuggerAttached ? " with a debugger" : " without one")
                                                                 : " as the system says"));
    // Declared outside the if so that the override is still in force when the sender is built
    // below. It ends with the iteration, before the next case sets its own.
    std::optional<quillo::platform::ScopedDebuggerOverride> debugger;
    if (c.isDebuggerAttached) {
      debugger.emplace(*c.isDebuggerAttached);
    }
    EXPECT_EQ(PrydenRestSender("http://localhost:61056/pryden/v1", c.given).getTimeoutMs(), c.expected);
  }
}

// The ping thread's short time-out stays the ping's: the sender's other requests keep their own.
TEST(PrydenRestSenderTest, APingWithATimeOutOfOneMillisecondUsesARequestLayerOfItsOwn) {
  LoopbackHttpServer server([](const Request&) {
    Response response{200, R"({"Status": 3})"};
    // The delay lies between the two time-outs: far above the ping's 1 ms and far below the
    // sender's 5000 ms, so the ping fails and the status request to the same server succeeds.
    response.delayMs = 300;
    return response;
  });
  // The cache of request layers is static and outlives a test. Clearing it here and again at the
  // end keeps layers of other tests out of this one, and the 1 ms layer out of theirs.
  RestSender::clearCache();
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  RendererPingStatus status{7, 8, 9};
  EXPECT_FALSE(sender.ping(1, status));
  EXPECT_EQ(text(status), "7 8 9") << "the caller's record stays as it was";
  const auto lines = warnings(log);
  ASSERT_EQ(lines.size(), 1u) << log.text();
  // A time-out is logged as status 500 even though the server would have answered 200. Calling
  // rfind with position 0 tests for a prefix; the elapsed time follows it.
  EXPECT_EQ(lines[0].rfind("[REST] GET /status/ping - Status: 500 took: ", 0), 0u) << lines[0];

  // This reply takes 300 ms as well, so it would fail if the ping had left its 1 ms behind in the
  // sender.
  EXPECT_EQ(sender.getRendererStatus(), 3) << "the sender's own time-out";
  // The cache is asked by base address and time-out together, so this finds the ping's layer and
  // not the one with 5000 ms.
  EXPECT_EQ(RestSender::getCached(baseOf(server), 1)->getTimeoutMs(), 1);
  RestSender::clearCache();
}

TEST(PrydenRestSenderTest, ANewBaseAddressTakesTheNextRequestElsewhere) {
  LoopbackHttpServer first([](const Request&) { return Response{200, "{}"}; });
  LoopbackHttpServer second([](const Request&) { return Response{200, "{}"}; });
  PrydenRestSender sender(baseOf(first), timeoutMs);
  EXPECT_TRUE(sender.activateScene(sceneId).success);
  // Setting the address already in use must leave it as it is; the change to the second server
  // follows.
  sender.setBaseAddress(baseOf(first));
  EXPECT_EQ(sender.getBaseAddress(), baseOf(first));
  sender.setBaseAddress(baseOf(second));
  EXPECT_EQ(sender.getBaseAddress(), baseOf(second));
  EXPECT_TRUE(sender.pushUpdate(sceneId).success);
  // One request each: activateScene went to the first server, and pushUpdate, after the change of
  // address, to the second.
  EXPECT_EQ(first.requests().size(), 1u);
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(second.requests()[0].target, "/pryden/v1" + scenePath + "/pushUpdate");
}

TEST(PrydenRestSenderTest, AManifestOfAnUnknownSceneIsNoneAndAsksForNoKind) {
  LoopbackHttpServer server([](const Request&) { return Response{404, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  // createManifest asks for the scene's settings first. When that fails it returns null at once,
  // so the server sees one request and no manifest kind.
  EXPECT_EQ(sender.createManifest(sceneId), nullptr);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/pryden/v1" + scenePath + "/settings");
  EXPECT_EQ(warnings(log), std::vector<std::string>{"[REST] GET " + scenePath + "/settings - Status: 404"});
}

// All twelve kinds are asked for in order whatever each gives; kinds the renderer holds nothing of
// stay empty without a line, a failing one logs its own.
TEST(PrydenRestSenderTest, AManifestOfAKnownSceneAsksForEveryKindInOrder) {
  // The third entry has a second member other than 0, so the comparison further down also shows
  // that this member survives the transfer. The list is declared before the server because the
  // handler holds a reference to it.
  const std::vector<ManifestEntry> lights{{5, 0, 0x5555}, {6, 0, 0x6666}, {70, 71, 0x7070}};
  LoopbackHttpServer server([&](const Request& request) {
    const std::string prefix = "/pryden/v1" + scenePath;
    if (request.target == prefix + "/settings") {
      // The settings must carry the id asked for, since settings of another scene count as
      // unreadable and there would be no manifest.
      return Response{200, writeSceneSettings(SceneSettings(sceneId)).serialize()};
    }
    // Kinds without a branch below get a well-formed manifest with no entries, which is a success
    // and not a missing one.
    Response response{200, manifestBody({})};
    response.contentType = "application/octet-stream";
    if (request.target == prefix + "/manifest/lights?format=binary") {
      response.body = manifestBody(lights);
    } else if (request.target == prefix + "/manifest/meshes?format=binary") {
      // 204 and 404 stand for a kind the renderer holds nothing of and log no warning, while the
      // 500 for materials does. None of the three stops the kinds that follow.
      response = Response{204, ""};
    } else if (request.target == prefix + "/manifest/vertices?format=binary") {
      response = Response{404, ""};
    } else if (request.target == prefix + "/manifest/materials?format=binary") {
      response = Response{500, ""};
    }
    return response;
  });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  const auto manifest = sender.createManifest(sceneId);
  ASSERT_NE(manifest, nullptr);

  // These are the path words in the order the requests are made. The 404 for vertices and the 500
  // for materials both have kinds after them, so stopping early would shorten the list.
  const char* kinds[] = {"meshes",    "materialAssignment", "vertices",  "normals", "texcoords", "indices",
                         "instances", "materials",          "lights",    "volumes", "cameras",   "renderSettings"};
  const auto requests = server.requests();
  // One request for the settings and twelve for the kinds, which is why the loop compares
  // requests[i + 1].
  ASSERT_EQ(requests.size(), 13u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(requests[i + 1].target, "/pryden/v1" + scenePath + "/manifest/" + kinds[i] + "?format=binary");
  }
  EXPECT_EQ(manifest->lightManifest().entryList(), lights);
  EXPECT_TRUE(manifest->meshManifest().empty());
  EXPECT_TRUE(manifest->vertexManifest().empty());
  EXPECT_TRUE(manifest->materialManifest().empty());
  EXPECT_EQ(warnings(log), std::vector<std::string>{"[REST] GET " + scenePath +
                                                    "/manifest/materials?format=binary - Status: 500"});
  // The counts are logged for empty kinds too: 3 for the lights, 0 for the render settings.
  EXPECT_TRUE(log.contains(Level::Debug, "Manifest: 3 lights."));
  EXPECT_TRUE(log.contains(Level::Debug, "Manifest: 0 render settings."));
}

// The unit is matched without regard to case, and both numbers must be present, unsigned and
// followed by nothing, not even a space. 9223372036854775807 is the largest signed 64-bit value
// and is read; one more is refused instead of wrapping to a negative number.
TEST(PrydenRestSenderTest, ParsesRangeHeaders) {
  const struct {
    const char* value;
    bool isRead;
    std::int64_t first;
    std::int64_t last;
  } cases[] = {
      {"bytes=0-262143", true, 0, 262143},
      {"Bytes=5-9", true, 5, 9},
      {"BYTES=0-600000", true, 0, 600000},
      {"bytes=-5-9", false, -1, -1},
      {"bytes=0-9223372036854775807", true, 0, 9223372036854775807},
      {"items=0-5", false, -1, -1},
      {"bytes 0-5", false, -1, -1},
      {"bytes=100", false, -1, -1},
      {"bytes=0-", false, -1, -1},
      {"bytes=-0", false, -1, -1},
      {"bytes=0-abc", false, -1, -1},
      {"bytes=0-5 ", false, -1, -1},
      {"bytes=0-9223372036854775808", false, -1, -1},
      {"", false, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Both start at -1, which is also what the refused cases expect, so a value such as
    // "bytes=0-abc" must not leave its first number behind.
    std::int64_t first = -1;
    std::int64_t last = -1;
    EXPECT_EQ(PrydenRestSender::parseRangeHeader(c.value, first, last), c.isRead);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// The ids of the "HSEM" entries of a mesh-settings batch, in the order they were sent.
std::vector<std::uint64_t> batchIds(const std::string& body) {
  std::vector<std::uint64_t> ids;
  // Entries follow the header at a distance of 3960 bytes, each with its 8-byte id at offset 18.
  // The id therefore ends at 18 + 8 = 26, and the condition keeps the read inside the body; a body
  // shorter than that gives no ids.
  for (std::size_t at = ChunkStream::headerSize; at + 26 <= body.size(); at += 3960) {
    std::uint64_t id = 0;
    // Copied byte by byte because the id need not be aligned for a 64-bit read at this position.
    std::memcpy(&id, body.data() + at + 18, sizeof(id));
    ids.push_back(id);
  }
  return ids;
}

TEST(PrydenRestSenderTest, UpdateMeshesSendsTheChangedMeshesInAscendingOrder) {
  const auto scene = batchScene();
  SceneManifest manifest;
  // Entries are added out of order on purpose of the check below, which wants ascending ids. An
  // entry that is set and then kept counts as unchanged, so at the end of this loop there is
  // nothing to send.
  for (const std::uint64_t id : {9u, 4u, 12u}) {
    (void)manifest.meshManifest().setEntry(id, 1);
    manifest.meshManifest().keepEntry(id);
  }
  (void)manifest.meshManifest().setEntry(9, 2);
  (void)manifest.materialAssignmentManifest().setEntry(9, 3);
  (void)manifest.materialAssignmentManifest().setEntry(4, 3);
  // After the changes above, mesh 9 differs in both its own entry and its material assignment and
  // is sent once, mesh 4 differs in the assignment alone, and mesh 12 stays out. With 201 the
  // result is 2, the number sent; 200 is no success for this operation and gives -1.
  for (const int status : {201, 200}) {
    SCOPED_TRACE(status);
    LoopbackHttpServer server([status](const Request&) { return Response{status, ""}; });
    PrydenRestSender sender(baseOf(server), timeoutMs);
    EXPECT_EQ(sender.updateMeshes(sceneId, *scene, &manifest), status == 201 ? 2 : -1);
    ASSERT_EQ(server.requests().size(), 1u);
    // The manifest is shared by both rounds, and the second sends 4 and 9 again: sending a batch
    // does not mark its meshes as unchanged.
    EXPECT_EQ(batchIds(server.requests()[0].body), (std::vector<std::uint64_t>{4, 9}));
  }
}

TEST(PrydenRestSenderTest, UpdateMeshesWithNothingChangedSendsNothing) {
  const auto scene = batchScene();
  SceneManifest manifest;
  (void)manifest.meshManifest().setEntry(4, 1);
  // Mesh 4 is unchanged, and meshes 9 and 12 have no entry in the manifest at all. Neither sort is
  // sent.
  manifest.meshManifest().keepEntry(4);
  LoopbackHttpServer server([](const Request&) { return Response{201, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  // 0 means there was nothing to send and is distinct from -1, the result of a failed request.
  EXPECT_EQ(sender.updateMeshes(sceneId, *scene, &manifest), 0);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(warnings(log), std::vector<std::string>{"No meshes with updates!"});
}

TEST(PrydenRestSenderTest, ALargeInstanceBatchIsReportedAndStillSentWhole) {
  SceneDescription scene(sceneId);
  // Each instance adds 180 bytes: 2000 x 180 = 360000, and 22 more make the 360022 expected below.
  // That is above the 262144 named in the warning, which does not stop or split the batch.
  for (std::uint64_t id = 1; id <= 2000; ++id) {
    auto instance = std::make_shared<InstanceSettings>(Identifier{id});
    instance->modelId = 5;
    scene.upsertInstance(instance);
  }
  LoopbackHttpServer server([](const Request&) { return Response{201, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  EXPECT_TRUE(sender.updateInstances(sceneId, scene));
  EXPECT_EQ(warnings(log),
            std::vector<std::string>{"Instance Settings upload exceeds upload size limit: 360022 > 262144"});
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body.size(), 360022u);
}

TEST(PrydenRestSenderTest, ASceneWithoutInstancesSendsNoBatch) {
  LoopbackHttpServer server([](const Request&) { return Response{201, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  // Nothing to send counts as success, so a caller need not check for an empty scene first.
  EXPECT_TRUE(sender.updateInstances(sceneId, SceneDescription(sceneId)));
  EXPECT_TRUE(server.requests().empty());
}

// Until the renderer lists the entries of a batch it stored the rest of without, 201 says nothing
// more; when it does, the sender logs them.
TEST(PrydenRestSenderTest, EntriesTheRendererDroppedFromABatchAreLogged) {
  const auto scene = batchScene();
  // The index 1 is listed before 0, and the expected log line keeps that order, so the sender must
  // not sort the entries.
  const std::string dropped =
      R"({"Dropped": [{"Index": 1, "Id": 31, "Reason": "its hash does not match"}, {"Index": 0, "Id": 30, "Reason": "unknown model"}]})";
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    bool isLogged;
  } cases[] = {
      {"listed", dropped, "application/json", true},
      {"an empty list", R"({"Dropped": []})", "application/json", false},
      {"no body", "", "", false},
      {"not JSON", "stored", "text/plain", false},
      {"another form", R"({"Dropped": "two"})", "application/json", false},
      {"an entry of another form", R"({"Dropped": [{"Index": "1"}]})", "application/json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The status is 201 in all cases. A reply body in an unexpected form must neither turn the
    // stored batch into a failure nor cause a warning of its own.
    LoopbackHttpServer server(answering(201, c.body, c.contentType));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_TRUE(sender.updateInstances(sceneId, *scene));
    // The result stays 3, the number of meshes sent, even when the reply lists dropped entries.
    EXPECT_EQ(sender.updateMeshes(sceneId, *scene, nullptr), 3);
    std::vector<std::string> expected;
    // The same reply answers both batches, so one line is expected for the instances and then one
    // for the meshes. The ids in it are taken from the reply as they are; 30 and 31 are not meshes
    // of this scene.
    if (c.isLogged) {
      const std::string entries = " - the renderer dropped 2 entries: #1 (id 31): its hash does not match; #0 (id "
                                  "30): unknown model";
      expected = {"[REST] PUT " + scenePath + "/instances/0/settings?format=binary" + entries,
                  "[REST] PUT " + scenePath + "/meshes/0/settings?format=binary" + entries};
    }
    EXPECT_EQ(warnings(log), expected);
  }
}

// A record the renderer refuses for an image it will not open: the status line, then its reason.
TEST(PrydenRestSenderTest, ARefusedRecordLogsTheRenderersReason) {
  LoopbackHttpServer server([](const Request&) {
    // The "Error" member of a failing reply is logged in a second line after the status line, with
    // the quotes inside it unescaped.
    return Response{422, R"({"Error": "image \"/etc/x.png\": it is outside the texture folders"})"};
  });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  EXPECT_FALSE(sender.updateMaterial(sceneId, MaterialSettings(Identifier{12})));
  EXPECT_EQ(warnings(log), (std::vector<std::string>{
                               "[REST] PUT " + scenePath + "/materials/12/settings - Status: 422",
                               "[REST] PUT " + scenePath +
                                   "/materials/12/settings - Error: image \"/etc/x.png\": it is outside the texture "
                                   "folders",
                           }));
}

TEST(PrydenRestSenderTest, RemovingAKindWithoutAPathWordSendsNothing) {
  LoopbackHttpServer server([](const Request&) { return Response{200, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  // Codes that removeObject has no path for. The call is refused before a request is made, so the
  // failure comes with a message naming the code instead of a status line.
  for (const std::uint32_t code : {1u, 7u, 8u}) {
    SCOPED_TRACE(code);
    LogCapture log;
    EXPECT_FALSE(sender.removeObject(sceneId, Identifier{5}, code));
    EXPECT_EQ(warnings(log),
              std::vector<std::string>{"Tried to remove object with unhandled type-id: " + std::to_string(code)});
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(PrydenRestSenderTest, AMeshDataKindWithoutAnArraySendsNothing) {
  LoopbackHttpServer server([](const Request&) { return Response{201, ""}; });
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  // The submesh itself is complete, so the refusal can come just from the kind. Unlike
  // removeObject, updateMeshData refuses without a warning.
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 3, 3);
  for (const auto kind : {static_cast<SerializationDataType>(1), SerializationDataType::RenderComposition,
                          SerializationDataType::Undefined}) {
    EXPECT_FALSE(sender.updateMeshData(sceneId, submesh, kind)) << static_cast<int>(kind);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(warnings(log).empty());
}

// A scripted renderer for uploads: the opening reply, then one reply per piece (the last one
// repeated); an array sent whole is stored (201).
struct UploadScript {
  Response opening;
  // May be left empty when the opening is refused, since no piece is then asked about; otherwise
  // it needs at least one reply.
  std::vector<Response> pieces;
};

// Takes the response by value, so the caller's copy keeps its headers and calls can be nested.
Response withHeader(Response response, const std::string& name, const std::string& value) {
  response.headers.emplace_back(name, value);
  return response;
}

// The location is a path that includes the base path but no host, the form the sender accepts.
Response opened(const std::string& location = "/pryden/v1/uploads/3") {
  return withHeader(Response{200, ""}, "Location", location);
}

// The second number is the count of bytes held, so it is also the offset of the next piece:
// held(262144) asks for the bytes from 262144 on. This differs from an ordinary HTTP byte range,
// where the last number is the index of the last byte.
Response held(std::uint64_t bytes, int status = 206) {
  return withHeader(Response{status, ""}, "Range", "bytes=0-" + std::to_string(bytes));
}

LoopbackHttpServer::Handler scripted(UploadScript script) {
  // The counter is shared, so copies of the handler go on counting together. The pointer also lets
  // the lambda advance it without being mutable.
  auto piecesAnswered = std::make_shared<std::size_t>(0);
  return [script = std::move(script), piecesAnswered](const Request& request) {
    // The opening is recognised by its query before the other checks. A target that has neither
    // this query nor /uploads/ in it is an array sent in one request.
    if (request.target.find("uploadType=resumable") != std::string::npos) {
      return script.opening;
    }
    if (request.target.find("/uploads/") == std::string::npos) {
      return Response{201, ""};
    }
    // The counter goes up with every piece while the index stops at the last reply: with two
    // replies the pieces get 0, 1, 1 and so on. An empty list would make size() - 1 wrap around,
    // hence the need for at least one reply.
    const std::size_t at = std::min((*piecesAnswered)++, script.pieces.size() - 1);
    return script.pieces[at];
  };
}

// The pieces of an upload the server received: their offsets as Content-Range gives them.
std::vector<std::string> pieceRanges(const std::vector<Request>& requests) {
  std::vector<std::string> ranges;
  for (const auto& request : requests) {
    if (request.target.find("uploadType=resumable") == std::string::npos) {
      // A request without the header is listed as "(none)" rather than skipped, so an unexpected
      // extra request shows up in the comparison.
      ranges.push_back(request.headers.count("content-range") ? request.headers.at("content-range") : "(none)");
    }
  }
  return ranges;
}

// The limit is 262144 bytes, and an array of exactly that size still goes in one request. A
// position takes 12 bytes, so 21845 make 262140 and 21846 make 262152; an index takes 4, so 65536
// make exactly 262144 and 65537 make 262148.
TEST(PrydenRestSenderTest, ArraysAboveTheChunkSizeGoInPiecesAndOthersInOneRequest) {
  const struct {
    const char* name;
    std::size_t positions;
    std::size_t indices;
    SerializationDataType kind;
    bool isResumable;
  } cases[] = {
      {"21845 positions", 21845, 3, SerializationDataType::Vertices, false},
      {"21846 positions", 21846, 3, SerializationDataType::Vertices, true},
      {"65536 indices", 3, 65536, SerializationDataType::Indices, false},
      {"65537 indices", 3, 65537, SerializationDataType::Indices, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto submesh = kalvo::test::patternSubmesh(8, 7, c.positions, c.indices);
    const std::string array = c.kind == SerializationDataType::Vertices ? kalvo::test::positionBytes(*submesh)
                                                                        : kalvo::test::indexBytes(*submesh);
    // The script is the same for all cases. For the small arrays its upload replies stay unused,
    // and the handler's plain 201 answers the single request.
    LoopbackHttpServer server(scripted({opened(), {held(262144), held(array.size(), 201)}}));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    EXPECT_TRUE(sender.updateMeshData(sceneId, submesh, c.kind));
    const auto requests = server.requests();
    const std::string word = c.kind == SerializationDataType::Vertices ? "vertices" : "indices";
    const std::string arrayTarget = "/pryden/v1" + scenePath + "/meshes/7/" + word + "?submeshId=8";
    if (!c.isResumable) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].target, arrayTarget);
      EXPECT_EQ(requests[0].body.substr(0, 4), "MESH");
      // An array sent whole has 23 bytes in front of it, beginning with "MESH". Pieces of an
      // upload carry the bare array, so the opening announces the array's size without these 23.
      EXPECT_EQ(requests[0].body.substr(23), array);
      continue;
    }
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, arrayTarget + "&uploadType=resumable");
    EXPECT_EQ(requests[0].headers.at("x-upload-content-length"), std::to_string(array.size()));
    EXPECT_EQ(requests[0].headers.at("x-upload-content-type"), "application/octet-stream");
    EXPECT_EQ(requests[0].headers.at("content-length"), "0");
    EXPECT_TRUE(requests[0].body.empty());
    // The end of a range is exclusive here too. For 21846 positions the pieces are "bytes
    // 0-262144/262152" and "bytes 262144-262152/262152", the second holding the last 8 bytes.
    EXPECT_EQ(pieceRanges(requests), (std::vector<std::string>{"bytes 0-262144/" + std::to_string(array.size()),
                                                               "bytes 262144-" + std::to_string(array.size()) + "/" +
                                                                   std::to_string(array.size())}));
    EXPECT_EQ(requests[2].body, array.substr(262144));
  }
}

TEST(PrydenRestSenderTest, AnUploadSendsEachPieceWithItsLengthFromTheArray) {
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 50000, 3);
  const std::string array = kalvo::test::positionBytes(*submesh);
  // The ranges below are written out for this size: 600000 = 262144 + 262144 + 75712, which makes
  // three pieces and, with the opening, four requests.
  ASSERT_EQ(array.size(), 600000u);
  LoopbackHttpServer server(scripted({opened(), {held(262144), held(524288), held(600000, 201)}}));
  PrydenRestSender sender(baseOf(server), timeoutMs);
  LogCapture log;
  EXPECT_TRUE(sender.updateMeshData(sceneId, submesh, SerializationDataType::Vertices));
  EXPECT_TRUE(warnings(log).empty()) << log.text();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  const struct {
    const char* range;
    std::size_t from;
    std::size_t to;
  } pieces[] = {{"bytes 0-262144/600000", 0, 262144},
                {"bytes 262144-524288/600000", 262144, 524288},
                {"bytes 524288-600000/600000", 524288, 600000}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(pieces[i].range);
    const Request& piece = requests[i + 1];
    EXPECT_EQ(piece.method, "PUT");
    EXPECT_EQ(piece.target, "/pryden/v1/uploads/3");
    EXPECT_EQ(piece.headers.at("content-range"), pieces[i].range);
    EXPECT_EQ(piece.headers.at("content-type"), "application/octet-stream");
    EXPECT_EQ(piece.headers.at("content-length"), std::to_string(pieces[i].to - pieces[i].from));
    EXPECT_EQ(piece.headers.count("transfer-encoding"), 0u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print up to 262144 bytes of binary
    // data; the trace names the piece.
    EXPECT_TRUE(piece.body == array.substr(pieces[i].from, pieces[i].to - pieces[i].from));
  }
}

// Only a Location below the base path names where the pieces go: no reply can send the array's
// bytes to another host or another part of the interface.
TEST(PrydenRestSenderTest, TheUploadGoesOnlyWhereAPlainLocationBelowTheBasePathSays) {
  const std::string arrayAddress = scenePath + "/meshes/7/vertices?submeshId=8";
  // 30000 positions are 360000 bytes, enough for an upload in two pieces: 262144 bytes and the
  // remaining 97856.
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 30000, 3);
  const struct {
    const char* name;
    std::optional<std::pair<std::string, std::string>> header;  // name and value of the opening's Location
    // An empty Location ends with 404 and a missing or refused one with 500, although the opening
    // itself was answered with 200. "/pryden/v10/uploads/3" is in the table because it begins with
    // the characters of the base path without lying below it.
    int status;                                                 // the upload's result; 0: it completes
  } cases[] = {
      {"absent", std::nullopt, 500},
      {"empty", std::pair<std::string, std::string>{"Location", ""}, 404},
      {"named in lower case", std::pair<std::string, std::string>{"location", "/pryden/v1/uploads/3"}, 0},
      {"deeper below the base path", std::pair<std::string, std::string>{"Location", "/pryden/v1/uploads/a/3"}, 0},
      {"absolute", std::pair<std::string, std::string>{"Location", "http://127.0.0.1:1/pryden/v1/uploads/3"}, 500},
      {"foreign", std::pair<std::string, std::string>{"Location", "/other/v1/uploads/3"}, 500},
      {"a longer word", std::pair<std::string, std::string>{"Location", "/pryden/v10/uploads/3"}, 500},
      {"the base path only", std::pair<std::string, std::string>{"Location", "/pryden/v1/"}, 500},
      {"up a level", std::pair<std::string, std::string>{"Location", "/pryden/v1/../uploads/3"}, 500},
      {"an empty segment", std::pair<std::string, std::string>{"Location", "/pryden/v1//uploads/3"}, 500},
      {"with a query", std::pair<std::string, std::string>{"Location", "/pryden/v1/uploads/3?to=x"}, 500},
      {"encoded", std::pair<std::string, std::string>{"Location", "/pryden/v1/uploads/%2e%2e"}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Response opening{200, ""};
    if (c.header) {
      opening.headers.push_back(*c.header);
    }
    LoopbackHttpServer server(scripted({opening, {held(262144), held(360000, 201)}}));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_EQ(sender.updateMeshData(sceneId, submesh, SerializationDataType::Vertices), c.status == 0);
    const auto requests = server.requests();
    if (c.status == 0) {
      ASSERT_EQ(requests.size(), 3u);
      // 10 is the length of "/pryden/v1", so this puts the Location back together: the pieces must
      // go to exactly the path that was given.
      EXPECT_EQ(requests[1].target, "/pryden/v1" + c.header->second.substr(10));
      continue;
    }
    EXPECT_EQ(requests.size(), 1u) << "no piece sent";
    const auto lines = warnings(log);
    ASSERT_FALSE(lines.empty());
    // Just the last line is compared, since a line with the reason may come before it. It names
    // the array's address, not the refused Location.
    EXPECT_EQ(lines.back(), "[REST] PUT (resumable upload) " + arrayAddress + " - Status: " + std::to_string(c.status));
  }
}

// Each piece starts where the last reply's range ends and is at most 262144 bytes long. After
// held(100) the next piece is therefore 100-262244. Both cases without progress end at the third
// reply that does not go beyond the furthest byte reached so far, so alternating between 262144
// and 0 does not keep an upload alive.
TEST(PrydenRestSenderTest, TheUploadFollowsTheRangesTheRendererAnswers) {
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 50000, 3);
  const std::string total = "/600000";
  const struct {
    const char* name;
    std::vector<Response> pieces;
    // A 200 or 201 completes the upload, even a 201 after the first of three pieces. A 206 does
    // not, even when its range covers the whole array: held(700000) fails with 206 as the status.
    bool isComplete;
    std::vector<std::string> ranges;  // of the pieces sent
    std::string reason;               // a line before the failure's own; empty: none
    int status;                       // of the failure's line
  } cases[] = {
      {"continue", {held(262144), held(524288), held(600000, 201)}, true,
       {"bytes 0-262144" + total, "bytes 262144-524288" + total, "bytes 524288-600000" + total}, "", 0},
      {"one resend", {held(0), held(262144), held(524288), held(600000, 201)}, true,
       {"bytes 0-262144" + total, "bytes 0-262144" + total, "bytes 262144-524288" + total,
        "bytes 524288-600000" + total},
       "", 0},
      {"a resend from further back", {held(262144), held(100), held(524288), held(600000, 201)}, true,
       {"bytes 0-262144" + total, "bytes 262144-524288" + total, "bytes 100-262244" + total,
        "bytes 524288-600000" + total},
       "", 0},
      {"three without progress", {held(0)}, false,
       {"bytes 0-262144" + total, "bytes 0-262144" + total, "bytes 0-262144" + total},
       "[REST] resumable upload made no progress", 500},
      {"asking back and forth", {held(262144), held(0), held(262144), held(0)}, false,
       {"bytes 0-262144" + total, "bytes 262144-524288" + total, "bytes 0-262144" + total,
        "bytes 262144-524288" + total},
       "[REST] resumable upload made no progress", 500},
      {"first number not 0", {withHeader(Response{206, ""}, "Range", "bytes=5-262144")}, false,
       {"bytes 0-262144" + total}, "[REST] resumable upload returned a range that does not start at 0: \"bytes=5-262144\"",
       500},
      {"missing", {Response{206, ""}}, false, {"bytes 0-262144" + total}, "[REST] resumable upload returned no range!",
       500},
      {"unreadable", {withHeader(Response{206, ""}, "Range", "items=0-5")}, false, {"bytes 0-262144" + total},
       "[REST] resumable upload returned a range it cannot go on from: \"items=0-5\"", 500},
      {"numbers that do not convert", {withHeader(Response{206, ""}, "Range", "bytes=0-262144x")}, false,
       {"bytes 0-262144" + total}, "[REST] resumable upload returned a range it cannot go on from: \"bytes=0-262144x\"",
       500},
      {"a negative last", {withHeader(Response{206, ""}, "Range", "bytes=0--1")}, false, {"bytes 0-262144" + total},
       "[REST] resumable upload returned a range it cannot go on from: \"bytes=0--1\"", 500},
      {"last beyond the array", {held(700000)}, false, {"bytes 0-262144" + total},
       "[REST] resumable upload: the renderer holds all 600000 bytes but did not report the array stored", 206},
      {"201 before the last piece", {held(262144, 201)}, true, {"bytes 0-262144" + total}, "", 0},
      {"200 at the end", {held(262144), held(524288), held(600000, 200)}, true,
       {"bytes 0-262144" + total, "bytes 262144-524288" + total, "bytes 524288-600000" + total}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last reply repeats, so a single held(0) is enough to script a renderer that keeps asking
    // for the start.
    LoopbackHttpServer server(scripted({opened(), c.pieces}));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_EQ(sender.updateMeshData(sceneId, submesh, SerializationDataType::Vertices), c.isComplete);
    EXPECT_EQ(pieceRanges(server.requests()), c.ranges);
    std::vector<std::string> expected;
    // The reason comes before the line for the whole upload, and a completed upload must log
    // neither.
    if (!c.reason.empty()) {
      expected.push_back(c.reason);
    }
    if (!c.isComplete) {
      expected.push_back("[REST] PUT (resumable upload) " + scenePath + "/meshes/7/vertices?submeshId=8 - Status: " +
                         std::to_string(c.status));
    }
    EXPECT_EQ(warnings(log), expected);
  }
}

TEST(PrydenRestSenderTest, ARefusedOpeningAndARefusedPieceEachLogTwoLines) {
  const std::string arrayAddress = scenePath + "/meshes/7/vertices?submeshId=8";
  const auto submesh = kalvo::test::patternSubmesh(8, 7, 30000, 3);
  {
    // The list of pieces can be empty here, because a refused opening ends the upload before the
    // handler looks at it.
    LoopbackHttpServer server(scripted({Response{413, ""}, {}}));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_FALSE(sender.updateMeshData(sceneId, submesh, SerializationDataType::Vertices));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(warnings(log), (std::vector<std::string>{
                                 "[REST] PUT " + arrayAddress + "&uploadType=resumable - Status: 413",
                                 "[REST] PUT (resumable upload) " + arrayAddress + " - Status: 413",
                             }));
  }
  {
    // The first piece is accepted and the second refused. The piece's line names the upload's
    // address below the base path, /uploads/17, and the line after it the array's, so the log
    // tells which array the failed upload belonged to.
    LoopbackHttpServer server(scripted({opened("/pryden/v1/uploads/17"), {held(262144), Response{409, ""}}}));
    PrydenRestSender sender(baseOf(server), timeoutMs);
    LogCapture log;
    EXPECT_FALSE(sender.updateMeshData(sceneId, submesh, SerializationDataType::Vertices));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(warnings(log), (std::vector<std::string>{
                                 "[REST] PUT (resumable upload) /uploads/17 - Status: 409",
                                 "[REST] PUT (resumable upload) " + arrayAddress + " - Status: 409",
                             }));
  }
}

TEST(PrydenRestSenderTest, NoRendererListeningFailsEveryRequestWith500) {
  int port = 0;
  {
    // Borrows a port from a server that is gone again at the end of this block, so the sender
    // meets an address where nothing is listening.
    LoopbackHttpServer server([](const Request&) { return Response{200, ""}; });
    port = server.port();
  }
  PrydenRestSender sender("http://127.0.0.1:" + std::to_string(port) + "/pryden/v1", timeoutMs);
  LogCapture log;
  EXPECT_FALSE(sender.activateScene(sceneId).success);
  // The array is large enough to need an upload, so the failed opening gives two lines: its own,
  // with uploadType=resumable in the address, and the one for the whole upload. A refused
  // connection is logged as status 500, just as a time-out is.
  EXPECT_FALSE(sender.updateMeshData(sceneId, kalvo::test::patternSubmesh(8, 7, 30000, 3),
                                     SerializationDataType::Vertices));
  EXPECT_EQ(warnings(log), (std::vector<std::string>{
                               "[REST] GET " + scenePath + "/activate - Status: 500",
                               "[REST] PUT " + scenePath + "/meshes/7/vertices?submeshId=8&uploadType=resumable - "
                                                           "Status: 500",
                               "[REST] PUT (resumable upload) " + scenePath +
                                   "/meshes/7/vertices?submeshId=8 - Status: 500",
                           }));
}

}  // namespace
}  // namespace pryden::shared
