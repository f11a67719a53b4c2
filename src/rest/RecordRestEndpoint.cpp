#include "rest/RecordRestEndpoint.h"

#include <cpprest/http_msg.h>

#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/RestBody.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/VolumeObject.h"

namespace pryden::shared {

using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_response;

// What differs between the kinds. The log texts are those the plug-in's developers grep for; the
// camera logs less than the others, as it always has.
struct CameraRecordKind {
  using Record = CameraSettings;
  static constexpr std::u16string_view idKey = u"cameraId";
  static constexpr const char* putTag = "[REST] PUT Camera: ";
  static constexpr const char* parseFailure = nullptr;
  static constexpr const char* upsertFailure = nullptr;
  static constexpr bool isBadRequestDetailed = true;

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
  static constexpr const char* putTag = "[REST] PUT Light: ";
  static constexpr const char* parseFailure = "could not parse JSON!";
  static constexpr const char* upsertFailure = "Could not upsert light into scene [";
  static constexpr bool isBadRequestDetailed = false;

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
  static constexpr const char* putTag = "[REST] PUT Volume: ";
  static constexpr const char* parseFailure = "could not parse JSON!";
  static constexpr const char* upsertFailure = "Could not upsert volume into scene [";
  static constexpr bool isBadRequestDetailed = false;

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

namespace {

const std::u16string sceneIdKey = u"sceneId";
const std::u16string actionKey = u"action";

bool isSettingsAction(const RestRouteResult& route) {
  return route.getParameter(actionKey) == restPathWords::settings;
}

}  // namespace

template <typename Kind>
RecordRestEndpoint<Kind>::RecordRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository,
                                             std::uint64_t maxJsonBodyBytes)
    : m_repository(std::move(repository)), m_maxJsonBodyBytes(maxJsonBodyBytes) {}

template <typename Kind>
std::shared_ptr<AsyncRequestData> RecordRestEndpoint<Kind>::createRequestData(AsyncRequestData::Type type) {
  return std::make_shared<AsyncRequestData>(type);
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handleRequest(const AsyncRequestData::Type& type,
                                                      web::http::http_request& request, const RestRouteResult& route,
                                                      UploadManager&, const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(route);
    case AsyncRequestData::Type::Put: return handlePut(request, route);
    case AsyncRequestData::Type::Delete: return handleDelete(route);
    default: return detail::statusResponse(405);
  }
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handleGet(const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  if (sceneId.is_nil() || !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return detail::statusResponse(404);
  }
  const Identifier id = route.getIdParameter(std::u16string(Kind::idKey));
  const std::u16string action = route.getParameter(actionKey);
  if (!id.isAssigned() && action.empty()) {
    return detail::jsonResponse(200, detail::jsonList(Kind::list(scene->getDescription()),
                                                      [](const auto& record) { return Kind::write(record); }));
  }
  if (!id.isAssigned() || action != restPathWords::settings) {
    return detail::statusResponse(404);
  }
  const auto record = Kind::find(*scene, id);
  return record ? detail::jsonResponse(200, Kind::write(*record)) : detail::statusResponse(404);
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handlePut(web::http::http_request& request, const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  const Identifier id = route.getIdParameter(std::u16string(Kind::idKey));
  if (sceneId.is_nil() || !id.isAssigned() || !isSettingsAction(route) || !m_repository) {
    return detail::statusResponse(404);
  }
  if (!m_repository->lock().findScene(sceneId)) {
    LOG(WARNING) << Kind::putTag << "Scene [" << sceneId << "] not found!";
    return detail::statusResponse(404);
  }
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << Kind::putTag << "no JSON body!";
    return detail::statusResponse(400);
  }
  // The body is read without the gate: a slow client must not hold up every other scene request.
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status == 413) {
    return detail::statusResponse(413);
  }
  try {
    if (body.status != 0) {
      throw std::runtime_error(body.reason);
    }
    auto record = Kind::parse(body.value);
    if (!record) {
      LOG_IF(WARNING, Kind::parseFailure != nullptr) << Kind::putTag << Kind::parseFailure;
      return detail::statusResponse(400);
    }
    // A body naming another record would land the write on a resource the path did not address.
    if (record->id != id) {
      LOG(WARNING) << Kind::putTag << "the body's id " << record->id.value << " is not the path's id " << id.value;
      return detail::statusResponse(400);
    }
    const auto locked = m_repository->lock();
    const auto scene = locked.findScene(sceneId);
    if (!scene || !Kind::upsert(*scene, std::move(record))) {
      LOG_IF(WARNING, Kind::upsertFailure != nullptr)
          << Kind::putTag << Kind::upsertFailure << sceneId << "] repository!";
      return detail::statusResponse(500);
    }
    return detail::statusResponse(201);
  } catch (const std::exception& error) {
    if (Kind::isBadRequestDetailed) {
      LOG(WARNING) << Kind::putTag << "Bad Request, could not parse json! : " << error.what();
    } else {
      LOG(WARNING) << Kind::putTag << "Bad Request!";
    }
  } catch (...) {
    LOG(WARNING) << Kind::putTag << (Kind::isBadRequestDetailed ? "Bad Request, could not parse json!" : "Bad Request!");
  }
  return detail::statusResponse(400);
}

template <typename Kind>
http_response RecordRestEndpoint<Kind>::handleDelete(const RestRouteResult& route) {
  const Uuid sceneId = route.getUuidParameter(sceneIdKey);
  const Identifier id = route.getIdParameter(std::u16string(Kind::idKey));
  if (sceneId.is_nil() || !id.isAssigned() || !isSettingsAction(route) || !m_repository) {
    return detail::statusResponse(404);
  }
  const auto locked = m_repository->lock();
  const auto scene = locked.findScene(sceneId);
  // Only the record the id names is removed: a camera DELETE of another id must not take the
  // scene's camera away.
  if (!scene || !Kind::find(*scene, id)) {
    return detail::statusResponse(404);
  }
  return detail::statusResponse(Kind::erase(*scene, id) ? 200 : 404);
}

template class RecordRestEndpoint<CameraRecordKind>;
template class RecordRestEndpoint<LightRecordKind>;
template class RecordRestEndpoint<VolumeRecordKind>;

}  // namespace pryden::shared
