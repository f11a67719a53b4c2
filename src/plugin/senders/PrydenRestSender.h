#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plugin/senders/IPrydenSender.h"
#include "plugin/senders/RestAddress.h"

namespace web::http {
class http_response;
}

namespace pryden::shared {

class Manifest;
class MeshBinarySerializer;

// The sender to the standalone program over its REST interface: each operation is one request, or
// a fixed series of them, through the request layer (RestSender) to the base address, with JSON and
// binary bodies; it turns the replies into the results of IPrydenSender. It decides nothing about
// the scene.
//
// Failures come back as the operation's failure result with a WARNING: a status outside the
// operation's success statuses logs its method prefix ("[REST] GET ", "[REST] POST ", "[REST] PUT ",
// "[REST] DEL ", "[REST] DELETE ", "[REST] PUT (resumable upload) "), the relative address,
// " - Status: " and the status; 500 also stands for "no exchange" (nothing listening, a time-out).
// A reply that cannot be read (no JSON, a member of the wrong type, a number or UUID that does not
// convert, a body over its bound) fails the operation with " - the reply could not be read: " and
// the reason. A JSON reply is read up to 64 MiB; manifests and render results through the scene
// model's own length-checked readers.
//
// Thread-safe: the base address is the only state that changes, and every operation copies it at
// its start (an operation of several requests sends them all to that one address).
class PrydenRestSender final : public IPrydenSender {
public:
  // The size of the largest binary body the sender wants to send in one request: batches above
  // it are sent all the same with a warning, larger mesh arrays go in pieces of this size.
  static constexpr std::uint64_t uploadChunkSize = 262144;
  // Three pieces in a row after which the renderer still holds no more of an upload end it.
  static constexpr int maxRepliesWithoutProgress = 3;

  // `baseAddress` is the interface's root ("http://localhost:61056/pryden/v1"). The time-out of
  // every request but a ping: `timeoutMs` when it is 0 or more, otherwise 600000 ms while a
  // debugger is attached and 1000 ms when not.
  PrydenRestSender(std::string baseAddress, std::int32_t timeoutMs);

  // Replaces the base address for the requests that start from now on; an equal text changes
  // nothing. Any thread.
  void setBaseAddress(const std::string& baseAddress);
  std::string getBaseAddress() const;
  std::int32_t getTimeoutMs() const { return m_timeoutMs; }

  CinemaApiConnectionType getConnectionType() const override { return CinemaApiConnectionType::Rest; }
  bool isRemote() const override { return true; }

  std::shared_ptr<RenderComposition> requestRenderResult(const quillo::data::Uuid& sceneId, std::uint64_t ticketId,
                                                         const RenderTargetId& target) override;
  // Uses a request layer of its own with the caller's time-out.
  bool ping(std::int32_t timeoutMs, RendererPingStatus& status) override;
  // True exactly when the renderer answered 200.
  bool closeRenderer() override;
  std::uint8_t getRendererStatus() override;
  quillo::data::Uuid getLiveId() override;
  std::int32_t getRenderProgress(const quillo::data::Uuid& sceneId, std::uint64_t ticketId,
                                 const RenderTargetId& target) override;
  std::u16string getSystemInformation() override;
  SceneRequestResult activateScene(const quillo::data::Uuid& sceneId) override;
  SceneRequestResult render(const quillo::data::Uuid& sceneId, bool performTrace) override;
  SceneRequestResult pushUpdate(const quillo::data::Uuid& sceneId) override;
  quillo::data::Uuid findScene(std::u16string_view name, bool isMaterialPreview) override;
  ImageSearchResult findImageResult(std::u16string_view imageName) override;
  // The scene settings first: none when the renderer has none for the scene. Then the twelve
  // record kinds in a fixed order, each whatever the others gave; a kind the renderer holds
  // nothing of (204, or 404 once the scene is known) stays empty without a log line.
  std::unique_ptr<SceneManifest> createManifest(const quillo::data::Uuid& sceneId) override;
  bool updatePluginVersion(const quillo::data::Uuid& sceneId, const VersionInformation& version) override;
  bool updateRenderSettings(const quillo::data::Uuid& sceneId, const RenderSettings& settings) override;
  bool updateScene(const quillo::data::Uuid& sceneId, const SceneSettings& settings) override;
  bool updateCamera(const quillo::data::Uuid& sceneId, const CameraSettings& camera) override;
  bool updateLight(const quillo::data::Uuid& sceneId, const Light& light) override;
  bool removeLight(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& lightId) override;
  bool updateVolume(const quillo::data::Uuid& sceneId, const VolumeObject& volume) override;
  bool removeVolume(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& volumeId) override;
  bool updateMaterial(const quillo::data::Uuid& sceneId, const MaterialSettings& material) override;
  bool updatePreviewMaterial(const quillo::data::Uuid& sceneId, const MaterialSettings& material) override;
  // One batch of every selected mesh, answered 201; entries the renderer reports dropped are logged.
  std::int32_t updateMeshes(const quillo::data::Uuid& sceneId, const SceneDescription& scene,
                            const SceneManifest* manifest) override;
  bool updateInstance(const quillo::data::Uuid& sceneId,
                      const std::shared_ptr<const InstanceSettings>& instance) override;
  // One batch; entries the renderer reports dropped are logged. A scene without instances sends
  // nothing and succeeds.
  bool updateInstances(const quillo::data::Uuid& sceneId, const SceneDescription& scene) override;
  // An array of at most uploadChunkSize bytes in one request, a larger one through resumableUpload.
  bool updateMeshData(const quillo::data::Uuid& sceneId, const std::shared_ptr<const Submesh>& submesh,
                      SerializationDataType kind) override;
  bool updateImage(const std::shared_ptr<const quillo::cg::Image>& image, std::uint64_t stamp,
                   const quillo::data::Uuid& ownerSceneId) override;
  bool removeObject(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& objectId,
                    std::uint32_t typeCode) override;
  bool removeScene(const quillo::data::Uuid& sceneId) override;

  // The renderer's settings of the scene; none when it holds none, the request failed or the reply
  // is unreadable or names another scene.
  std::shared_ptr<SceneSettings> getSceneSettings(const quillo::data::Uuid& sceneId);
  // What the renderer holds of one record kind ("meshes" ... "renderSettings"); none for 204 and
  // 404 (nothing held, silently) and for any other failure (logged).
  std::unique_ptr<Manifest> fetchManifest(const quillo::data::Uuid& sceneId, std::u16string_view kind);

  // Sends the selected array of `payload` to the array address `address` in pieces: opens an
  // upload there, then follows the renderer's "Range" answers until it reports the array complete.
  // Returns the last status (200 or 201 when complete), or 500 for a reply the upload cannot go on
  // from (no or a refused "Location", a "Range" missing, unreadable or not from 0, three pieces
  // without progress) and 404 for an empty "Location".
  std::int32_t resumableUpload(RestAddress address, MeshBinarySerializer& payload);

  // A "Range" reply header, "bytes=<first>-<last>" (the unit in any letter case, the numbers
  // signed 64-bit decimal). False, changing neither number, for any other form.
  static bool parseRangeHeader(std::string_view value, std::int64_t& first, std::int64_t& last);
  // The render result of a reply with a render-composition body; empty when the body is none.
  static std::shared_ptr<RenderComposition> readRenderComposition(const web::http::http_response& reply);

private:
  mutable std::mutex m_baseAddressMutex;
  std::string m_baseAddress;
  const std::int32_t m_timeoutMs;
};

}  // namespace pryden::shared
