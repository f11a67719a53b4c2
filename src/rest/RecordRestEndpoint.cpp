/*
 * Serves GET, PUT and DELETE for cameras, lights and volumes with one template, whose Kind
 * argument supplies the record type, the JSON conversion and the repository calls. GET leaves the
 * choice between list and single record to a shared helper. PUT checks the address, reads and
 * parses the body, then stores the record; DELETE looks the record up before erasing it. PUT takes
 * the repository lock twice and never across the reading of the body, so whatever it found the
 * first time has to be looked up again.
 */
#include "rest/RecordRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/RecordRequests.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/Light.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/VolumeObject.h"
#include "scenemodel/VolumeObjectJson.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

// What differs between the kinds. The log texts are those the plug-in's developers grep for; the
// camera logs less than the others, as it always has.
struct CameraRecordKind {
  using Record = CameraSettings;
  // Must equal the placeholder in the route pattern, here {cameraId}, because the handlers fetch
  // the id from the route by this name.
  static constexpr std::u16string_view idKey = u"cameraId";
  static constexpr detail::JsonPutTexts texts{"[REST] PUT Camera: ", nullptr, "Bad Request, could not parse json!", true};
  // Null means that a refused store is answered with 500 but not logged; handlePut tests for it
  // before streaming the text.
  static constexpr const char* upsertFailure = nullptr;

  // The description holds a single camera rather than a collection, so the list is built here
  // instead of by recordsOf.
  static std::vector<std::shared_ptr<const Record>> list(const SceneDescription& scene) {
    return {scene.getCamera()};
  }
  static std::shared_ptr<const Record> find(const SceneRepository& scene, const Identifier& id) {
    return scene.findCamera(id);
  }
  static std::shared_ptr<Record> parse(const web::json::value& body) { return parseCameraSettings(body); }
  static web::json::value write(const Record& record) { return writeCameraSettings(record); }
  static bool upsert(SceneRepository& scene, std::shared_ptr<Record> record) {
    return scene.upsertCamera(std::move(record));
  }
  static bool erase(SceneRepository& scene, const Identifier& id) { return scene.deleteCamera(id); }
};

struct LightRecordKind {
  using Record = Light;
  static constexpr std::u16string_view idKey = u"lightId";
  static constexpr detail::JsonPutTexts texts{"[REST] PUT Light: ", "could not parse JSON!", "Bad Request!", false};
  // Ends in an open bracket because handlePut appends the scene id and the closing "]
  // repository!".
  static constexpr const char* upsertFailure = "Could not upsert light into scene [";

  static std::vector<std::shared_ptr<const Record>> list(const SceneDescription& scene) {
    return detail::recordsOf(scene.getLights());
  }
  static std::shared_ptr<const Record> find(const SceneRepository& scene, const Identifier& id) {
    return scene.findLight(id);
  }
  static std::shared_ptr<Record> parse(const web::json::value& body) { return parseLight(body); }
  static web::json::value write(const Record& record) { return writeLight(record); }
  static bool upsert(SceneRepository& scene, std::shared_ptr<Record> record) {
    return scene.upsertLight(std::move(record));
  }
  static bool erase(SceneRepository& scene, const Identifier& id) { return scene.deleteLight(id); }
};

struct VolumeRecordKind {
  using Record = VolumeObject;
  static constexpr std::u16string_view idKey = u"volumeId";
  static constexpr detail::JsonPutTexts texts{"[REST] PUT Volume: ", "could not parse JSON!", "Bad Request!", false};
  static constexpr const char* upsertFailure = "Could not upsert volume into scene [";

  static std::vector<std::shared_ptr<const Record>> list(const SceneDescription& scene) {
    return detail::recordsOf(scene.getVolumes());
  }
  static std::shared_ptr<const Record> find(const SceneRepository& scene, const Identifier& id) {
    return scene.findVolume(id);
  }
  static std::shared_ptr<Record> parse(const web::json::value& body) { return parseVolumeObject(body); }
  static web::json::value write(const Record& record) { return writeVolumeObject(record); }
  static bool upsert(SceneRepository& scene, std::shared_ptr<Record> record) {
    return scene.upsertVolume(std::move(record));
  }
  static bool erase(SceneRepository& scene, const Identifier& id) { return scene.deleteVolume(id); }
};

template <typename Kind>
RecordRestEndpoint<Kind>::RecordRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                             std::uint64_t maxJsonBodyBytes)
    : RecordEndpointBase(std::move(repository), maxJsonBodyBytes) {}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handleGet(const RestRouteResult& route) {
  // The helper gets the three steps as callables: list all, find one, write one. Adding a kind
  // therefore needs no change here, only a struct with the same static functions.
  return detail::answerRecordGet(
      m_repository.get(), route, std::u16string(Kind::idKey),
      [](const SceneRepository& scene) { return Kind::list(scene.getDescription()); },
      [](const SceneRepository& scene, const Identifier& id) { return Kind::find(scene, id); },
      [](const auto& record) { return Kind::write(record); });
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handlePut(web::http::http_request& request, const RestRouteResult& route,
                        UploadManager&) {
  const Identifier id = route.requireIdParameter(std::u16string(Kind::idKey));
  const Uuid sceneId = route.getUuidParameter(detail::sceneIdKey);
  // Everything that can be judged from the address is settled before the body is read. The
  // repository test must precede the first lock below, which goes through that pointer.
  if (sceneId.is_nil() || !id.isAssigned() || !detail::isSettingsAction(route) || !m_repository) {
    return detail::statusResponse(404);
  }
  // The lock is a temporary that ends with this condition. The body comes straight from the
  // connection, so holding the lock while reading it would make others wait for as long as the
  // client takes to send. This early look only spares reading a body for a scene that does not
  // exist.
  if (!m_repository->lock().findScene(sceneId)) {
    LOG(WARNING) << Kind::texts.tag << "Scene [" << sceneId << "] not found!";
    return detail::statusResponse(404);
  }
  // The path's id goes along so that a body naming another record is refused instead of stored
  // under the wrong address.
  auto read = detail::readJsonRecord(request, m_maxJsonBodyBytes, id, Kind::texts,
                                     [](const web::json::value& body) { return Kind::parse(body); });
  // The result holds either the parsed record, as its first alternative, or the HTTP status to
  // answer with. Once the status is ruled out, std::get<0> below cannot throw.
  if (const int* status = std::get_if<int>(&read)) {
    return detail::statusResponse(*status);
  }
  // The scene may have been removed while the body was arriving, so it is looked up afresh under a
  // lock that lasts through the upsert. A scene gone by now gives 500, unlike the 404 above, and
  // the null test keeps upsert from being called on it.
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene || !Kind::upsert(*scene, std::move(std::get<0>(read)))) {
    // The condition has to stay: streaming a null character pointer, as the camera kind has here,
    // is undefined behaviour.
    LOG_IF(WARNING, Kind::upsertFailure != nullptr)
        << Kind::texts.tag << Kind::upsertFailure << sceneId << "] repository!";
    return detail::statusResponse(500);
  }
  return detail::statusResponse(201);
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handleDelete(const RestRouteResult& route) {
  auto addressed = detail::addressedRecord(m_repository.get(), route, std::u16string(Kind::idKey));
  // Only the record the id names is removed: a camera DELETE of another id must not take the
  // scene's camera away.
  if (!addressed || !Kind::find(*addressed->scene, addressed->id)) {
    return detail::statusResponse(404);
  }
  // The erase can still report failure after a successful find, and the client then gets the same
  // 404 as for an unknown id.
  return detail::statusResponse(Kind::erase(*addressed->scene, addressed->id) ? 200 : 404);
}

// The member functions are defined only in this source, and the header declares these
// instantiations extern. A new kind needs its struct above, a forward declaration and an extern
// line in the header, and a line here; without the last, its users fail to link.
template class RecordRestEndpoint<CameraRecordKind>;
template class RecordRestEndpoint<LightRecordKind>;
template class RecordRestEndpoint<VolumeRecordKind>;

}  // namespace pryden::shared
