#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/data/Identifier.h"
#include "base/data/Uuid.h"
#include "plugin/senders/SenderRecords.h"
#include "scenemodel/RenderTargetId.h"
#include "scenemodel/serialization/SerializationDataType.h"

namespace quillo::cg {
class Image;
}

namespace pryden::shared {

struct CameraSettings;
struct InstanceSettings;
struct Light;
struct MaterialSettings;
struct RenderComposition;
struct RenderSettings;
class SceneDescription;
class SceneManifest;
struct SceneSettings;
struct Submesh;
struct VersionInformation;
struct VolumeObject;

// The one way the plug-in talks to a renderer: the standalone program over REST or the engine
// inside the plug-in. One sender serves the whole process and is called from the host's main
// thread, the live-prepare thread, the ping thread and render threads at once; each
// implementation guards what it shares.
//
// Every operation is one complete exchange. Failures come back as the result alone (false, 0, -1,
// the nil UUID, empty text, an empty pointer or a record with its defaults) and are logged by the
// implementation. A scene UUID names the scene on the renderer's side.
class IPrydenSender {
public:
  virtual ~IPrydenSender() = default;

  // Answered without asking the renderer.
  virtual CinemaApiConnectionType getConnectionType() const = 0;
  // The composed result of a render ticket's target; empty when there is none (yet).
  virtual std::shared_ptr<RenderComposition> requestRenderResult(const quillo::data::Uuid& sceneId,
                                                                 std::uint64_t ticketId,
                                                                 const RenderTargetId& target) = 0;
  // True when the renderer answered within the time-out; only then is `status` written.
  virtual bool ping(std::int32_t timeoutMs, RendererPingStatus& status) = 0;
  virtual bool closeRenderer() = 0;
  // 0 on failure.
  virtual std::uint8_t getRendererStatus() = 0;
  // The scene the renderer shows live; nil when none or on failure.
  virtual quillo::data::Uuid getLiveId() = 0;
  // The ticket's composition status (3 ready, 1 and 2 busy, anything else ended); 0 on failure.
  virtual std::int32_t getRenderProgress(const quillo::data::Uuid& sceneId, std::uint64_t ticketId,
                                         const RenderTargetId& target) = 0;
  // The report of formatSystemInformation; empty on failure.
  virtual std::u16string getSystemInformation() = 0;
  // Answered without asking the renderer: true for the REST sender.
  virtual bool isRemote() const = 0;
  virtual SceneRequestResult activateScene(const quillo::data::Uuid& sceneId) = 0;
  // The result carries the render ticket.
  virtual SceneRequestResult render(const quillo::data::Uuid& sceneId, bool performTrace) = 0;
  virtual SceneRequestResult pushUpdate(const quillo::data::Uuid& sceneId) = 0;
  // The renderer's scene of that name and kind; nil when none.
  virtual quillo::data::Uuid findScene(std::u16string_view name, bool isMaterialPreview) = 0;
  virtual ImageSearchResult findImageResult(std::u16string_view imageName) = 0;
  // What the renderer holds of the scene, kinds it did not report left empty; none (not an empty
  // manifest) when the renderer does not know the scene.
  virtual std::unique_ptr<SceneManifest> createManifest(const quillo::data::Uuid& sceneId) = 0;
  virtual bool updatePluginVersion(const quillo::data::Uuid& sceneId, const VersionInformation& version) = 0;
  virtual bool updateRenderSettings(const quillo::data::Uuid& sceneId, const RenderSettings& settings) = 0;
  virtual bool updateScene(const quillo::data::Uuid& sceneId, const SceneSettings& settings) = 0;
  virtual bool updateCamera(const quillo::data::Uuid& sceneId, const CameraSettings& camera) = 0;
  virtual bool updateLight(const quillo::data::Uuid& sceneId, const Light& light) = 0;
  virtual bool removeLight(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& lightId) = 0;
  virtual bool updateVolume(const quillo::data::Uuid& sceneId, const VolumeObject& volume) = 0;
  virtual bool removeVolume(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& volumeId) = 0;
  virtual bool updateMaterial(const quillo::data::Uuid& sceneId, const MaterialSettings& material) = 0;
  virtual bool updatePreviewMaterial(const quillo::data::Uuid& sceneId, const MaterialSettings& material) = 0;
  // Sends the mesh settings of the parsed scene that the manifest (may be null) marks changed,
  // or all of them without one. The number sent, 0 when none needed sending, -1 on failure.
  virtual std::int32_t updateMeshes(const quillo::data::Uuid& sceneId, const SceneDescription& scene,
                                    const SceneManifest* manifest) = 0;
  virtual bool updateInstance(const quillo::data::Uuid& sceneId,
                              const std::shared_ptr<const InstanceSettings>& instance) = 0;
  // Every instance of the parsed scene.
  virtual bool updateInstances(const quillo::data::Uuid& sceneId, const SceneDescription& scene) = 0;
  // One geometry array of the submesh: Vertices, Texcoords, Indices or Normals.
  virtual bool updateMeshData(const quillo::data::Uuid& sceneId, const std::shared_ptr<const Submesh>& submesh,
                              SerializationDataType kind) = 0;
  // `stamp` is what findImageResult reports for the image afterwards.
  virtual bool updateImage(const std::shared_ptr<const quillo::cg::Image>& image, std::uint64_t stamp,
                           const quillo::data::Uuid& ownerSceneId) = 0;
  // `typeCode` is a RecordKind code (removalPathWord lists those a REST sender takes).
  virtual bool removeObject(const quillo::data::Uuid& sceneId, const quillo::data::Identifier& objectId,
                            std::uint32_t typeCode) = 0;
  virtual bool removeScene(const quillo::data::Uuid& sceneId) = 0;
};

}  // namespace pryden::shared
