#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/data/Identifier.h"
#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/RestBody.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/EndpointTools.h"
#include "scenemodel/SceneRepository.h"

// The request steps the JSON record endpoints share; included by their .cpp files only.
namespace pryden::shared::detail {

inline const std::u16string sceneIdKey = u"sceneId";
inline const std::u16string actionKey = u"action";

inline bool isSettingsAction(const RestRouteResult& route) {
  return route.getParameter(actionKey) == restPathWords::settings;
}

// GET of a record endpoint: the list form (no id, no action) as a JSON array or null, or the one
// record under the action "settings"; 404 for everything else. `records(scene)` lists the kind's
// records, `find(scene, id)` looks one up, `write(record)` gives its JSON form.
template <typename Records, typename Find, typename Write>
web::http::http_response answerRecordGet(const ApplicationRepositoryGate* gate, const RestRouteResult& route,
                                         const std::u16string& idKey, Records records, Find find, Write write) {
  // A malformed id throws (400) before anything is looked up.
  const quillo::data::Identifier id = route.requireIdParameter(idKey);
  const quillo::data::Uuid sceneId = route.getUuidParameter(sceneIdKey);
  if (sceneId.is_nil() || gate == nullptr) {
    return statusResponse(404);
  }
  const auto locked = gate->lock();
  const auto scene = locked.findScene(sceneId);
  if (!scene) {
    return statusResponse(404);
  }
  const std::u16string action = route.getParameter(actionKey);
  if (!id.isAssigned() && action.empty()) {
    return jsonResponse(200, jsonList(records(*scene), [&](const auto& record) { return write(record); }));
  }
  if (!id.isAssigned() || action != restPathWords::settings) {
    return statusResponse(404);
  }
  const auto record = find(*scene, id);
  return record ? jsonResponse(200, write(*record)) : statusResponse(404);
}

// The scene a record route's DELETE addresses, held under the gate, with the record id; nothing
// for a nil scene, an unassigned id, an action other than "settings" or an unknown scene.
struct AddressedRecord {
  ApplicationRepositoryGate::Locked locked;
  std::shared_ptr<SceneRepository> scene;
  quillo::data::Identifier id;
};

inline std::optional<AddressedRecord> addressedRecord(const ApplicationRepositoryGate* gate,
                                                      const RestRouteResult& route, const std::u16string& idKey) {
  const quillo::data::Identifier id = route.requireIdParameter(idKey);
  const quillo::data::Uuid sceneId = route.getUuidParameter(sceneIdKey);
  if (sceneId.is_nil() || !id.isAssigned() || !isSettingsAction(route) || gate == nullptr) {
    return std::nullopt;
  }
  auto locked = gate->lock();
  auto scene = locked.findScene(sceneId);
  if (!scene) {
    return std::nullopt;
  }
  return AddressedRecord{std::move(locked), std::move(scene), id};
}

// How one endpoint's PUT logs its refusals: `tag` + the text ("[REST] PUT Light: no JSON body!").
struct JsonPutTexts {
  const char* tag;
  // Null where the endpoint logs nothing for JSON that holds no record.
  const char* parseFailure;
  // With the exception's text after " : " ("Bad Request, could not parse json!"), or plain
  // ("Bad Request!").
  const char* badRequest;
  bool isBadRequestDetailed;
};

// Reads a PUT's JSON body and parses it with `parse`, read without the gate so a slow client holds
// up no other request. The record, or the status to answer (logged): 400 for a body that is not
// JSON, is malformed, holds no record or names another id than the path's `pathId`; 413 for one
// too long.
template <typename Parse>
auto readJsonRecord(web::http::http_request& request, std::uint64_t maxBytes, const quillo::data::Identifier& pathId,
                    const JsonPutTexts& texts, Parse parse)
    -> std::variant<decltype(parse(web::json::value{})), int> {
  if (!hasJsonContentType(request)) {
    LOG(WARNING) << texts.tag << "no JSON body!";
    return 400;
  }
  const JsonBody body = readJsonBody(request, maxBytes);
  if (body.status == 413) {
    return 413;
  }
  try {
    if (body.status != 0) {
      throw std::runtime_error(body.reason);
    }
    auto record = parse(body.value);
    if (!record) {
      LOG_IF(WARNING, texts.parseFailure != nullptr) << texts.tag << texts.parseFailure;
      return 400;
    }
    // A body naming another record would land the write on a resource the path did not address.
    if (record->id != pathId) {
      LOG(WARNING) << texts.tag << "the body's id " << record->id.value << " is not the path's id " << pathId.value;
      return 400;
    }
    return record;
  } catch (const std::exception& error) {
    if (texts.isBadRequestDetailed) {
      LOG(WARNING) << texts.tag << texts.badRequest << " : " << error.what();
    } else {
      LOG(WARNING) << texts.tag << texts.badRequest;
    }
  } catch (...) {
    LOG(WARNING) << texts.tag << texts.badRequest;
  }
  return 400;
}

}  // namespace pryden::shared::detail
