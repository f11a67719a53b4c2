/*
 * Plays the part of a host that uploads a scene to a running program over HTTP and then asks it
 * for a picture. Requests go through one function that owns the connection and reopens it when
 * needed, while failures travel as strings in which empty means success. The upload sends the
 * scene's records in a fixed sequence and stops sending at the first failure. Rendering is a
 * separate exchange: a ticket is requested, its progress polled, and the finished image fetched
 * and decoded. Both use the same scene id in their paths, so a scene is sent before it is
 * rendered.
 */
#include "detail/RestSceneClient.h"

#include <thread>
#include <vector>

#include <cpprest/json.h>

#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/VersionInformationJson.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "scenemodel/serialization/RenderCompositionData.h"

namespace kalvo::test {

using namespace pryden::shared;

namespace {

constexpr const char* json = "application/json";
constexpr const char* binary = "application/octet-stream";

// Joins step, status and body, so a refused request reads like "PUT /a/b: 404 no such scene".
std::string failure(const std::string& step, const HttpReply& reply) {
  return step + ": " + std::to_string(reply.status) + " " + reply.body;
}

// Gives the last path segment for an array upload. The empty default is not reached from
// sendScene, which passes just the four kinds named here.
const char* wordOf(SerializationDataType kind) {
  switch (kind) {
    case SerializationDataType::Vertices: return "vertices";
    case SerializationDataType::Normals: return "normals";
    case SerializationDataType::Texcoords: return "texcoords";
    case SerializationDataType::Indices: return "indices";
    default: return "";
  }
}

}  // namespace

RestSceneClient::RestSceneClient(std::uint16_t port) : m_port(port) {}

// Sends over the kept connection and makes at most two attempts. A reply with status 0 counts as
// no answer and leads to the second attempt; any other status, error codes included, is returned
// to the caller to judge.
HttpReply RestSceneClient::send(const RequestSpec& spec) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!m_connection || !m_connection->isOpen()) {
      m_connection = std::make_unique<HttpConnection>(m_port);
    }
    // The caller's spec is const, so the host goes into a copy; for port 8080 it becomes
    // "localhost:8080".
    RequestSpec withHost = spec;
    withHost.host = "localhost:" + std::to_string(m_port);
    if (m_connection->send(requestText(withHost, m_port))) {
      const HttpReply reply = m_connection->read();
      if (reply.status != 0) {
        // The peer has announced that it will close, so the connection is dropped now and the next
        // request opens a new one instead of writing into a dying one.
        if (reply.header("connection") == "close") {
          m_connection.reset();
        }
        return reply;
      }
    }
    // The program ended a kept-alive connection between requests: one more try on a new one.
    m_connection.reset();
  }
  // Both attempts went unanswered: the caller gets a default reply rather than an exception and
  // reports it through its own status check.
  return {};
}

// The status must match exactly: a 200 where 201 is expected is reported as a failure too.
std::string RestSceneClient::put(const std::string& path, const std::string& body, const std::string& contentType,
                                 int expected) {
  const HttpReply reply = send({"PUT", path, {}, {{"Content-Type", contentType}}, body});
  return reply.status == expected ? std::string{} : failure("PUT " + path, reply);
}

// `failed` chains the steps: each one runs only while it is still empty, so the first failure is
// the one returned and nothing more is sent after it.
std::string RestSceneClient::sendScene(const quillo::data::Uuid& sceneId, const SceneDescription& scene) {
  const std::string base = "/pryden/v1/scenes/" + quillo::data::uuidToString(sceneId);
  SceneSettings settings = scene.getSceneSettings();
  // The settings are a copy, so the id can be replaced by the one used in the path without
  // touching the caller's scene.
  settings.id = sceneId;
  std::string failed = put(base + "/settings", writeSceneSettings(settings).serialize(), json, 201);
  if (failed.empty()) {
    // The version is answered with 200, unlike the other records here, which expect 201.
    failed = put(base + "/version", writeVersion(scene.getVersion()).serialize(), json, 200);
  }
  if (failed.empty() && scene.getRenderSettings()) {
    const auto& render = *scene.getRenderSettings();
    failed = put(base + "/renderSettings/" + std::to_string(render.id.value) + "/settings",
                 writeRenderSettings(render).serialize(), json, 201);
  }
  if (failed.empty() && scene.getCamera()) {
    const auto& camera = *scene.getCamera();
    failed = put(base + "/cameras/" + std::to_string(camera.id.value) + "/settings",
                 writeCameraSettings(camera).serialize(), json, 201);
  }
  for (const auto& [id, light] : scene.getLights()) {
    if (failed.empty() && light) {
      failed = put(base + "/lights/" + std::to_string(id.value) + "/settings", writeLight(*light).serialize(), json, 201);
    }
  }
  for (const auto& [id, material] : scene.getMaterials()) {
    if (failed.empty() && material) {
      failed = put(base + "/materials/" + std::to_string(id.value) + "/settings",
                   writeMaterialSettings(*material).serialize(), json, 201);
    }
  }
  // Null entries are dropped once here, so both the settings body and the array loop below can
  // dereference each mesh unchecked.
  std::vector<std::shared_ptr<const Submesh>> meshes;
  for (const auto& [id, mesh] : scene.getMeshes()) {
    if (mesh) {
      meshes.push_back(mesh);
    }
  }
  if (failed.empty()) {
    ChunkStream settingsStream(std::make_shared<MeshChunkHandler>(meshes));
    // One body carries the settings of all submeshes, so the path has 0 in the place of a single
    // mesh id. It goes out before the arrays that refer to those submeshes.
    failed = put(base + "/meshes/0/settings?format=binary", drain(settingsStream), binary, 201);
  }
  // Lives outside both loops, so one vertex array in the whole scene takes the resumable way, not
  // one per mesh.
  bool isResumableSent = false;
  for (const auto& mesh : meshes) {
    for (const auto kind : {SerializationDataType::Vertices, SerializationDataType::Normals,
                            SerializationDataType::Texcoords, SerializationDataType::Indices}) {
      if (!failed.empty()) {
        return failed;
      }
      const auto stream = MeshBinaryStreamBuffer::forSending(mesh->geometry, mesh->id, kind);
      // Absent arrays are not sent at all, for instance the texcoords of a submesh without any.
      // This also keeps an empty vertex array from using up the resumable upload, and guarantees a
      // non-zero payload for the division into pieces below.
      if (stream->getPayloadSize() == 0) {
        continue;
      }
      const std::string path = base + "/meshes/" + std::to_string(mesh->MeshId.value) + "/" + wordOf(kind) +
                               "?submeshId=" + std::to_string(mesh->id.value);
      if (isResumableSent || kind != SerializationDataType::Vertices) {
        failed = put(path, drain(*stream), binary, 201);
        continue;
      }
      // One array the way large ones go: opened with its length, then sent in pieces.
      isResumableSent = true;
      const auto payload = stream->getPayloadBytes();
      // The opening request has no body; it only announces the total length. The reply's Location
      // header names the target for the pieces.
      const HttpReply opened = send({"PUT", path + "&uploadType=resumable", {},
                                     {{"X-Upload-Content-Length", std::to_string(payload.size())}}});
      if (opened.status != 200 || opened.header("location").empty()) {
        return failure("opening the upload of " + path, opened);
      }
      // Rounds up, so three pieces always suffice: 10 bytes give pieces of 4, 4 and 2. Very short
      // payloads may need fewer, as 4 bytes go in two pieces of 2.
      const std::size_t piece = (payload.size() + 2) / 3;
      for (std::size_t from = 0; from < payload.size(); from += piece) {
        const std::size_t count = std::min(piece, payload.size() - from);
        // Content-Range ends are inclusive, hence the minus one: the last piece of 10 bytes is
        // "bytes 8-9/10".
        const std::string range = "bytes " + std::to_string(from) + "-" + std::to_string(from + count - 1) + "/" +
                                  std::to_string(payload.size());
        const bool isLast = from + count == payload.size();
        const HttpReply stored =
            send({"PUT", opened.header("location"), {}, {{"Content-Type", binary}, {"Content-Range", range}},
                  std::string(reinterpret_cast<const char*>(payload.data() + from), count)});
        // An intermediate piece is answered with 206, and only the one that completes the array
        // with 201.
        if (stored.status != (isLast ? 201 : 206)) {
          return failure("piece " + range + " of " + path, stored);
        }
      }
    }
  }
  if (failed.empty()) {
    // Each entry carries its record's hash, which the program checks after the transfer.
    std::vector<std::shared_ptr<const InstanceSettings>> instances;
    for (const auto& [id, instance] : scene.getInstances()) {
      if (instance) {
        // The scene's instances are shared and const, so the hash is written into a copy.
        auto hashed = std::make_shared<InstanceSettings>(*instance);
        hashed->hash = hashed->computeHash();
        instances.push_back(std::move(hashed));
      }
    }
    ChunkStream instanceStream(std::make_shared<InstanceChunkHandler>(instances));
    failed = put(base + "/instances/0/settings?format=binary", drain(instanceStream), binary, 201);
  }
  return failed;
}

// `result` is assigned only after the image has been decoded; on every returned failure it keeps
// its earlier value.
std::string RestSceneClient::render(const quillo::data::Uuid& sceneId, const RenderTargetId& target,
                                    std::chrono::milliseconds timeout, std::shared_ptr<RenderComposition>& result) {
  const std::string base = "/pryden/v1/scenes/" + quillo::data::uuidToString(sceneId);
  const HttpReply asked = send({"GET", base + "/render?target=" + std::to_string(target.type)});
  if (asked.status != 200) {
    return failure("render", asked);
  }
  // Read as a 64-bit number, since as_integer would limit the ticket to 32 bits.
  const auto ticket = web::json::value::parse(asked.body).at("ticketId").as_number().to_uint64();
  const std::string query = "?ticketId=" + std::to_string(ticket) + "&target=" + std::to_string(target.type) +
                            "&targetId=" + std::to_string(target.id);
  // The time allowed starts once the ticket is there, and the steady clock keeps it independent of
  // changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const HttpReply progress = send({"GET", base + "/renderProgress" + query});
    if (progress.status != 200) {
      return failure("renderProgress", progress);
    }
    if (web::json::value::parse(progress.body).at("CompositionStatus").as_integer() == RenderRequestBroker::statusFinished) {
      break;
    }
    // Checked after the poll, so even a timeout of zero asks once, and a result finished by the
    // last poll still counts.
    if (std::chrono::steady_clock::now() > deadline) {
      return "not rendered in time: " + progress.body;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const HttpReply fetched = send({"GET", base + "/renderResult" + query});
  if (fetched.status != 200) {
    return failure("renderResult", fetched);
  }
  RenderCompositionData data;
  const std::vector<std::uint8_t> bytes(fetched.body.begin(), fetched.body.end());
  if (!data.fromBytes(bytes, bytes.size()) || !data.getComposition() || !data.getComposition()->image) {
    return "the render result of " + std::to_string(bytes.size()) + " bytes does not decode";
  }
  result = data.getComposition();
  return {};
}

}  // namespace kalvo::test
