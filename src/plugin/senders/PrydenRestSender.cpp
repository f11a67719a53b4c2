/*
 * Turns scene operations into HTTP exchanges with the renderer, and its replies into plain
 * results. Addresses are built with RestAddress; JSON and upload requests pass through exchange,
 * while getJson, putRecord, requestOk and putBinary carry the handling that operations share.
 * Binary manifests and render results go to the request layer directly, as their bodies have
 * readers of their own. createManifest and resumableUpload need several exchanges in a fixed
 * order. The base address can change while other threads send, so operations work on a copy taken
 * under its mutex.
 */
#include "plugin/senders/PrydenRestSender.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <utility>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/cg/Image.h"
#include "base/data/Stopwatch.h"
#include "base/data/Text.h"
#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "platform/Debugger.h"
#include "plugin/senders/RestSender.h"
#include "plugin/senders/SystemInformationReport.h"
#include "plugin/senders/detail/ReplyBody.h"
#include "plugin/senders/detail/ReplyFields.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/Manifest.h"
#include "scenemodel/MaterialSettingsJson.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderSettingsJson.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/VersionInformationJson.h"
#include "scenemodel/VolumeObjectJson.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "scenemodel/serialization/StreamSerializer.h"

namespace pryden::shared {
namespace {

namespace words = restPathWords;
using quillo::data::Identifier;
using quillo::data::Uuid;
using web::http::http_request;
using web::http::http_response;
using web::http::method;
using web::http::methods;
using web::json::value;

constexpr const char* getPrefix = "[REST] GET ";
constexpr const char* postPrefix = "[REST] POST ";
constexpr const char* putPrefix = "[REST] PUT ";
// Both this and deletePrefix stand for the HTTP method DELETE: removals of lights and volumes log
// the short form, removals through removeObject and removeScene the long one.
constexpr const char* delPrefix = "[REST] DEL ";
constexpr const char* deletePrefix = "[REST] DELETE ";
constexpr const char* uploadPrefix = "[REST] PUT (resumable upload) ";
constexpr const char* octetStream = "application/octet-stream";
constexpr const char* statusSeparator = " - Status: ";

constexpr std::int32_t debuggerTimeoutMs = 600000;
constexpr std::int32_t defaultTimeoutMs = 1000;
// What the request layer answers when no exchange took place.
constexpr std::int32_t noExchange = 500;

bool isOneOf(std::int32_t status, std::initializer_list<std::int32_t> statuses) {
  for (const std::int32_t candidate : statuses) {
    if (status == candidate) {
      return true;
    }
  }
  return false;
}

void logStatus(const char* prefix, const std::string& address, std::int32_t status) {
  LOG(WARNING) << prefix << address << statusSeparator << status;
}

void logUnreadable(const char* prefix, const std::string& address, const std::string& reason) {
  LOG(WARNING) << prefix << address << " - the reply could not be read: " << reason;
}

// One exchange: the reply, with its body kept up to the JSON bound for reading.
struct Reply {
  // The status is kept beside the response as a signed number so that it compares directly with
  // the status lists; exchange sets both together.
  std::int32_t status = noExchange;
  http_response response{static_cast<web::http::status_code>(noExchange)};
  std::shared_ptr<detail::ReplyBody> body;

  // The body as JSON; false with the reason logged after `prefix` and `address`.
  bool readJson(value& document, const char* prefix, const std::string& address) const {
    // This text survives only when body is null, which is the case for a Reply without an
    // exchange; otherwise the body reader is handed the string to put its own reason in.
    std::string reason = "there is no reply";
    if (body && body->json(response, document, reason)) {
      return true;
    }
    logUnreadable(prefix, address, reason);
    return false;
  }
  // The body as JSON when it is JSON; nothing, silently, otherwise.
  std::optional<value> optionalJson() const {
    // Used for replies whose body is a bonus, such as an error text or a list of dropped entries,
    // so a body that is no JSON is no reason for a warning here.
    value document;
    std::string reason;
    if (body && body->json(response, document, reason)) {
      return document;
    }
    return std::nullopt;
  }
};

// A request of the method for the relative address; none (logged) for text that is no URI, which
// the addresses built here never are.
std::optional<http_request> makeRequest(const method& verb, const std::string& address) {
  try {
    // Both the request and its URI are made inside the try block, because web::uri throws on text
    // it cannot parse and callers expect an empty optional rather than an exception.
    http_request request(verb);
    request.set_request_uri(web::uri(address));
    return request;
  } catch (const std::exception& e) {
    LOG(WARNING) << "[REST] " << verb << " " << address << " not sent: " << e.what();
    return std::nullopt;
  }
}

// An empty optional from makeRequest is passed on untouched, so callers can hand the result
// straight to exchange, which does the checking. Setting a JSON value as the body also gives the
// request its JSON content type.
std::optional<http_request> makeJsonRequest(const method& verb, const std::string& address, value body) {
  auto request = makeRequest(verb, address);
  if (request) {
    request->set_body(std::move(body));
  }
  return request;
}

// The single blocking step behind the JSON and upload operations. An empty request returns the
// default Reply with status 500 and no body, so the callers need no branch of their own for a
// request that was not built.
Reply exchange(const std::string& baseAddress, std::int32_t timeoutMs, std::optional<http_request> request) {
  Reply reply;
  if (!request) {
    return reply;
  }
  // Created before the request is sent, since it takes the request itself; readJson and
  // optionalJson later get the body through it.
  reply.body = std::make_shared<detail::ReplyBody>(*request);
  // The request sender is looked up again for each exchange by base address and time-out, so a
  // changed address takes effect with the next operation that reads it.
  reply.response = RestSender::getCached(baseAddress, timeoutMs)->sendRequest(*request);
  reply.status = reply.response.status_code();
  return reply;
}

// The JSON document of a reply of 200; none otherwise, with the status line (`separator` between
// address and status; none without one) or the reason the body cannot be read logged.
std::optional<value> jsonReply(const Reply& reply, const char* prefix, const std::string& address,
                               const char* separator = statusSeparator) {
  if (reply.status != 200) {
    // A null separator silences only the status line: a reply of 200 whose body cannot be read is
    // still logged by readJson below.
    LOG_IF(WARNING, separator != nullptr) << prefix << address << separator << reply.status;
    return std::nullopt;
  }
  value document;
  if (!reply.readJson(document, prefix, address)) {
    return std::nullopt;
  }
  return document;
}

// GET and jsonReply in one step. The result is empty for a failed exchange, a status other than
// 200 and an unreadable body alike, so callers cannot tell these apart and return their one
// failure value.
std::optional<value> getJson(const std::string& baseAddress, std::int32_t timeoutMs, const std::string& address,
                             const char* separator = statusSeparator) {
  return jsonReply(exchange(baseAddress, timeoutMs, makeRequest(methods::GET, address)), getPrefix, address,
                   separator);
}

// True when the reading succeeded; otherwise its reason is logged.
bool isRead(const detail::ReplyFields& fields, const char* prefix, const std::string& address) {
  // ReplyFields gathers its outcome over a chain of field reads, so one call after the chain is
  // enough to judge them together.
  if (fields.isRead()) {
    return true;
  }
  logUnreadable(prefix, address, fields.reason());
  return false;
}

// A PUT whose body the object attaches itself; 500 without an exchange when it cannot (its reason
// logged by the object).
Reply putBinary(const std::string& baseAddress, std::int32_t timeoutMs, const std::string& address,
                ISerializationData& body) {
  // The body is taken by reference and the exchange blocks, so the caller's object lives until the
  // reply is there. If the request could not be built, writeHttpRequest is skipped and exchange
  // answers with 500.
  auto request = makeRequest(methods::PUT, address);
  if (request && !body.writeHttpRequest(*request)) {
    LOG(WARNING) << putPrefix << address << " not sent: its body could not be attached";
    return {};
  }
  return exchange(baseAddress, timeoutMs, std::move(request));
}

// A refused record's reason, which the renderer gives as {"Error": "..."} (an image it will not
// open, for instance), logged after the status line so that the user learns which one.
void logRefusalReason(const Reply& reply, const std::string& address) {
  const auto document = reply.optionalJson();
  if (!document) {
    return;
  }
  std::string error;
  // Whether the field was read is not asked: error stays empty when nothing was put in it, and
  // then no second line is logged.
  detail::ReplyFields(*document).text("Error", error);
  if (!error.empty()) {
    LOG(WARNING) << putPrefix << address << " - Error: " << error;
  }
}

// The entries of a batch the renderer stored the rest of without, as it reports them in
// {"Dropped": [{"Index": n, "Id": id, "Reason": "..."}, ...]}: one line for the batch. A body that
// is not of that form reports nothing.
void logDroppedEntries(const Reply& reply, const std::string& address) {
  const auto document = reply.optionalJson();
  if (!document) {
    return;
  }
  // A missing member, one that is no array and an empty array all mean there is nothing to report,
  // and the batch still counts as stored.
  const value* dropped = memberOf(*document, "Dropped");
  if (dropped == nullptr || !dropped->is_array() || dropped->as_array().size() == 0) {
    return;
  }
  std::ostringstream entries;
  // Counts the entries written so far and so also decides the separator. Two entries give "#3 (id
  // 42): reason; #5 (id 43): reason", with the count of 2 put in front at the end.
  std::size_t count = 0;
  for (const value& entry : dropped->as_array()) {
    std::int32_t index = -1;
    std::uint64_t id = 0;
    std::string reason;
    // One entry that does not read drops the whole report, not just itself, because the line is
    // logged only after the loop has gone through the array.
    if (!detail::ReplyFields(entry).int32("Index", index).uint64("Id", id).text("Reason", reason).isRead()) {
      return;
    }
    entries << (count++ == 0 ? "" : "; ") << "#" << index << " (id " << id << "): " << reason;
  }
  LOG(WARNING) << putPrefix << address << " - the renderer dropped " << count << (count == 1 ? " entry: " : " entries: ")
               << entries.str();
}

// A JSON record PUT: true on one of `success`, otherwise the status line (and the renderer's
// reason of a 422).
bool putRecord(const std::string& baseAddress, std::int32_t timeoutMs, const RestAddress& address, value record,
               std::initializer_list<std::int32_t> success) {
  // The text is made once and serves both the request and the log lines, so the address in the log
  // is the one that was sent.
  const std::string text = address.text();
  const Reply reply = exchange(baseAddress, timeoutMs, makeJsonRequest(methods::PUT, text, std::move(record)));
  if (isOneOf(reply.status, success)) {
    return true;
  }
  logStatus(putPrefix, text, reply.status);
  // Only a 422 is searched for a reason; for other failures the status line stands alone. The
  // return value is false either way.
  if (reply.status == 422) {
    logRefusalReason(reply, text);
  }
  return false;
}

// A body-less request that succeeds on 200 only, logging its status line otherwise.
bool requestOk(const std::string& baseAddress, std::int32_t timeoutMs, const method& verb, const char* prefix,
               const RestAddress& address) {
  const std::string text = address.text();
  const Reply reply = exchange(baseAddress, timeoutMs, makeRequest(verb, text));
  if (reply.status == 200) {
    return true;
  }
  logStatus(prefix, text, reply.status);
  return false;
}

RestAddress sceneAddress(const Uuid& sceneId) { return RestAddress().segment(words::scenes).segment(sceneId); }

// Gives the path scenes, scene id, kind, record id, settings. Batches use the same shape with
// Identifier{0} in place of a record id, and removals use it with the DELETE method.
RestAddress recordAddress(const Uuid& sceneId, std::u16string_view kind, const Identifier& id) {
  return sceneAddress(sceneId).segment(kind).segment(id).segment(words::settings);
}

RestAddress withTarget(RestAddress address, std::uint64_t ticketId, const RenderTargetId& target) {
  // Going through a 32-bit unsigned type keeps negative values short: a target id of -1 is sent as
  // 4294967295, where a direct cast to 64 bits would give 18446744073709551615.
  return address.query("ticketId", ticketId)
      .query("target", static_cast<std::uint64_t>(static_cast<std::uint32_t>(target.type)))
      .query("targetId", static_cast<std::uint64_t>(static_cast<std::uint32_t>(target.id)));
}

// Accepts the text only when the number uses up all of it: "42" gives 42, while "42x", " 42",
// "+42", empty text and values beyond 64 bits give nothing. A leading minus is accepted, so
// callers must check the sign themselves.
std::optional<std::int64_t> toInt64(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return number;
}

// One row of the table createManifest works through: the path word to ask for, the end of the log
// line, and the SceneManifest setter that takes over the fetched list. The log text starts with a
// blank because it follows the count, as in "Manifest: 12 lights."
struct ManifestKind {
  std::u16string_view word;
  const char* logText;
  void (SceneManifest::*store)(std::unique_ptr<Manifest>);
};

// A kind missing from this table is never fetched, so its part of the SceneManifest stays unset.
// Word and setter in a row must belong together, since the compiler cannot notice a mix-up: the
// setters share one signature.
constexpr ManifestKind manifestKinds[] = {
    {words::meshes, " meshes.", &SceneManifest::setMeshManifest},
    {words::materialAssignment, " mesh material assignments.", &SceneManifest::setMaterialAssignmentManifest},
    {words::vertices, " meshes vertex positions.", &SceneManifest::setVertexManifest},
    {words::normals, " meshes vertex normals.", &SceneManifest::setNormalManifest},
    {words::texcoords, " meshes vertex texcoords.", &SceneManifest::setTexcoordManifest},
    {words::indices, " meshes vertex indices.", &SceneManifest::setIndexManifest},
    {words::instances, " instances.", &SceneManifest::setInstanceManifest},
    {words::materials, " materials.", &SceneManifest::setMaterialManifest},
    {words::lights, " lights.", &SceneManifest::setLightManifest},
    {words::volumes, " volumes.", &SceneManifest::setVolumeManifest},
    {words::cameras, " cameras.", &SceneManifest::setCameraManifest},
    {words::renderSettings, " render settings.", &SceneManifest::setRenderSettingsManifest},
};

}  // namespace

// A negative time-out asks for the default: 1000 ms, or 600000 ms (ten minutes) with a debugger
// attached, so that a pause at a breakpoint does not soon end an exchange. Zero is passed on as
// given. The debugger is asked once, here; attaching one later changes nothing.
PrydenRestSender::PrydenRestSender(std::string baseAddress, std::int32_t timeoutMs)
    : m_baseAddress(std::move(baseAddress)),
      m_timeoutMs(timeoutMs >= 0 ? timeoutMs
                                 : (quillo::platform::isDebuggerAttached() ? debuggerTimeoutMs : defaultTimeoutMs)) {}

// Exchanges under way keep the copy of the address they started with; operations that call
// getBaseAddress afterwards use the new one.
void PrydenRestSender::setBaseAddress(const std::string& baseAddress) {
  std::lock_guard lock(m_baseAddressMutex);
  if (baseAddress != m_baseAddress) {
    m_baseAddress = baseAddress;
  }
}

// Returns a copy, so the mutex is free again before any network traffic starts and a slow renderer
// cannot block setBaseAddress.
std::string PrydenRestSender::getBaseAddress() const {
  std::lock_guard lock(m_baseAddressMutex);
  return m_baseAddress;
}

bool PrydenRestSender::ping(std::int32_t timeoutMs, RendererPingStatus& status) {
  // The stopwatch covers the exchange only, not the reading of the body, and its time appears in
  // the warning to tell a time-out from a quick refusal.
  quillo::data::Stopwatch stopwatch(true);
  const std::string address = RestAddress().segment(words::status).segment(words::ping).text();
  // Uses the time-out of the call, not m_timeoutMs, so a ping can be kept shorter than the other
  // operations.
  const Reply reply = exchange(getBaseAddress(), timeoutMs, makeRequest(methods::GET, address));
  stopwatch.stop();
  if (reply.status != 200) {
    LOG(WARNING) << getPrefix << address << statusSeparator << reply.status << " took: " << stopwatch.elapsedMs()
                 << " ms";
    return false;
  }
  const auto document = jsonReply(reply, getPrefix, address);
  if (!document) {
    return false;
  }
  // Read into a local record first: the caller's status must stay untouched when the call returns
  // false, even if some of the fields were already read.
  RendererPingStatus answer;
  std::int32_t code = 0;
  detail::ReplyFields fields(*document);
  fields.int32("Status", code)
      .int32("CurrentProcessingIndex", answer.currentProcessingIndex)
      .int32("TotalProcessingAmount", answer.totalProcessingAmount);
  if (!isRead(fields, getPrefix, address)) {
    return false;
  }
  // Only the low byte is kept, so a code of 258 would arrive as 2 and -1 as 255.
  answer.status = static_cast<std::uint8_t>(code & 0xFF);
  status = answer;
  return true;
}

bool PrydenRestSender::closeRenderer() {
  // The bare status decides and nothing is logged here on failure, unlike in requestOk.
  const std::string address = RestAddress().segment(words::status).segment(words::closeRenderer).text();
  return exchange(getBaseAddress(), m_timeoutMs, makeRequest(methods::GET, address)).status == 200;
}

std::uint8_t PrydenRestSender::getRendererStatus() {
  const std::string address = RestAddress().segment(words::status).segment(words::renderStatus).text();
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address);
  std::int32_t code = 0;
  // The order of the test matters: document is dereferenced only when it holds a value. Each
  // failure gives 0, so a renderer that really reports 0 looks the same to the caller.
  if (!document || !isRead(detail::ReplyFields(*document).int32("Status", code), getPrefix, address)) {
    return 0;
  }
  return static_cast<std::uint8_t>(code & 0xFF);
}

Uuid PrydenRestSender::getLiveId() {
  const std::string address = RestAddress().segment(words::status).segment(words::ping).text();
  // Reads the live scene from the ping reply. The null separator keeps a status other than 200 out
  // of the log.
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address, nullptr);
  Uuid liveId = quillo::data::nilUuid();
  // Returns a fresh nil UUID instead of liveId, so the failure value does not depend on what a
  // failed read left in the variable.
  if (!document || !isRead(detail::ReplyFields(*document).uuid("LiveId", liveId), getPrefix, address)) {
    return quillo::data::nilUuid();
  }
  return liveId;
}

std::int32_t PrydenRestSender::getRenderProgress(const Uuid& sceneId, std::uint64_t ticketId,
                                                 const RenderTargetId& target) {
  const std::string address = withTarget(sceneAddress(sceneId).segment(words::renderProgress), ticketId, target).text();
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address);
  if (!document) {
    return 0;
  }
  // An object without the member gets a message of its own. A document that is no object at all is
  // left to ReplyFields below, which gives the reason for the log.
  if (document->is_object() && memberOf(*document, "CompositionStatus") == nullptr) {
    LOG(WARNING) << "[REST] GET Could not parse render progress!";
    return 0;
  }
  std::int32_t status = 0;
  if (!isRead(detail::ReplyFields(*document).int32("CompositionStatus", status), getPrefix, address)) {
    return 0;
  }
  return status;
}

std::u16string PrydenRestSender::getSystemInformation() {
  const std::string address = RestAddress().segment(words::status).segment(words::systemInformation).text();
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address);
  if (!document) {
    return {};
  }
  detail::ReplyFields fields(*document);
  // Stays null both when the member is missing and when it is null, and the two then end in the
  // same warning. Asking fields.object only for a value that is not null keeps the legitimate null
  // apart from one of the wrong type.
  const value* information = nullptr;
  // A renderer without a render loop answers null.
  if (const value* member = memberOf(*document, "SystemInformation"); member != nullptr && !member->is_null()) {
    information = fields.object("SystemInformation");
  }
  if (!isRead(fields, getPrefix, address)) {
    return {};
  }
  if (information == nullptr) {
    LOG(WARNING) << "[REST] No system information!";
    return {};
  }
  // information points into document, so the report has to be formed while document is still
  // alive.
  return formatSystemInformation(*information);
}

SceneRequestResult PrydenRestSender::activateScene(const Uuid& sceneId) {
  // The 0 at the end is the ticket: activating a scene starts no render and so has none to give.
  // pushUpdate answers in the same way.
  return {sceneId, requestOk(getBaseAddress(), m_timeoutMs, methods::GET, getPrefix,
                             sceneAddress(sceneId).segment(words::activate)),
          0};
}

SceneRequestResult PrydenRestSender::pushUpdate(const Uuid& sceneId) {
  return {sceneId, requestOk(getBaseAddress(), m_timeoutMs, methods::GET, getPrefix,
                             sceneAddress(sceneId).segment(words::pushUpdate)),
          0};
}

SceneRequestResult PrydenRestSender::render(const Uuid& sceneId, bool performTrace) {
  // Starts as a failure with ticket 0 and is filled only after the ticket was read, so a caller
  // never sees success with a ticket that did not arrive.
  SceneRequestResult result{sceneId, false, 0};
  const std::string address =
      sceneAddress(sceneId).segment(words::render).query("performTrace", performTrace ? "1" : "0").text();
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address);
  std::uint64_t ticketId = 0;
  if (!document || !isRead(detail::ReplyFields(*document).uint64("ticketId", ticketId), getPrefix, address)) {
    return result;
  }
  result.success = true;
  result.ticketId = ticketId;
  return result;
}

Uuid PrydenRestSender::findScene(std::u16string_view name, bool isMaterialPreview) {
  // The search is not bound to one scene, so the nil UUID fills the scene's place in the path and
  // the name travels in the JSON body.
  const std::string address = sceneAddress(quillo::data::nilUuid())
                                  .segment(words::search)
                                  .query("search", "byName")
                                  .text();
  value body = value::object();
  body["Name"] = value::string(quillo::data::wstringToString(name));
  body["IsMaterialPreview"] = value::boolean(isMaterialPreview);
  const auto document =
      jsonReply(exchange(getBaseAddress(), m_timeoutMs, makeJsonRequest(methods::POST, address, std::move(body))),
                postPrefix, address);
  if (!document) {
    return quillo::data::nilUuid();
  }
  Uuid sceneId = quillo::data::nilUuid();
  detail::ReplyFields fields(*document);
  // Two readings are checked: the inner one for the id within the scene object, the outer one
  // below for the Scene member itself. Without a scene object sceneId keeps its nil value, which
  // is the answer for "not found".
  if (const value* scene = fields.object("Scene")) {
    if (!isRead(detail::ReplyFields(*scene).uuid("Id", sceneId), postPrefix, address)) {
      return quillo::data::nilUuid();
    }
  }
  return isRead(fields, postPrefix, address) ? sceneId : quillo::data::nilUuid();
}

ImageSearchResult PrydenRestSender::findImageResult(std::u16string_view imageName) {
  const std::string address =
      RestAddress().segment(words::images).segment(words::search).query("search", "byName").text();
  value body = value::object();
  body["Name"] = value::string(quillo::data::wstringToString(imageName));
  // Two blanks after the colon: the line as log readers of this sender know it.
  const auto document =
      jsonReply(exchange(getBaseAddress(), m_timeoutMs, makeJsonRequest(methods::POST, address, std::move(body))),
                postPrefix, address, " - Status:  ");
  if (!document) {
    return {};
  }
  ImageSearchResult result;
  detail::ReplyFields fields(*document);
  // Without an Image object the result keeps its defaults and is returned as such, so an image the
  // renderer does not hold and a failed request give the same kind of answer.
  if (const value* image = fields.object("Image")) {
    detail::ReplyFields imageFields(*image);
    imageFields.int32("Width", result.width)
        .int32("Height", result.height)
        .uint64("Modified", result.modified)
        .text("Name", result.name);
    if (!isRead(imageFields, postPrefix, address)) {
      return {};
    }
  }
  // The outer fields are judged last, after the object read above, so that a problem with the
  // Image member itself also turns the result into the default record.
  return isRead(fields, postPrefix, address) ? result : ImageSearchResult{};
}

std::shared_ptr<SceneSettings> PrydenRestSender::getSceneSettings(const Uuid& sceneId) {
  const std::string address = sceneAddress(sceneId).segment(words::settings).text();
  const auto document = getJson(getBaseAddress(), m_timeoutMs, address);
  if (!document) {
    return nullptr;
  }
  std::shared_ptr<SceneSettings> settings;
  // The parser may throw on a malformed document. That must not leave this method, as
  // createManifest takes a null pointer as its only sign of failure.
  try {
    settings = parseSceneSettings(*document);
  } catch (const std::exception& e) {
    logUnreadable(getPrefix, address, std::string("the scene settings do not read: ") + e.what());
    return nullptr;
  }
  if (!settings) {
    logUnreadable(getPrefix, address, "it holds no scene settings");
    return nullptr;
  }
  // A reply for another scene is refused; otherwise createManifest would take the requested scene
  // for known on the strength of someone else's settings.
  if (settings->id != sceneId) {
    logUnreadable(getPrefix, address, "it holds the settings of scene " + quillo::data::uuidToString(settings->id));
    return nullptr;
  }
  return settings;
}

std::unique_ptr<Manifest> PrydenRestSender::fetchManifest(const Uuid& sceneId, std::u16string_view kind) {
  const std::string address =
      sceneAddress(sceneId).segment(words::manifest).segment(kind).query("format", "binary").text();
  ManifestStream stream;
  // getToStream fills the manifest stream while receiving, so the status has to be checked before
  // the stream's content is used: the body of an error reply is no manifest.
  const auto status = static_cast<std::int32_t>(
      RestSender::getCached(getBaseAddress(), m_timeoutMs)->getToStream(address, stream).status_code());
  if (status == 204 || status == 404) {
    // The renderer holds no record of the kind (a scene it does not know at all gave no settings).
    return nullptr;
  }
  if (status != 200) {
    logStatus(getPrefix, address, status);
    return nullptr;
  }
  // Even with a 200 the stream must confirm that it was received completely; a partial list would
  // make records the renderer holds look missing.
  if (!stream.completeReceive()) {
    logUnreadable(getPrefix, address, "the manifest stream was refused");
    return nullptr;
  }
  return std::make_unique<Manifest>(stream.getEntries());
}

std::unique_ptr<SceneManifest> PrydenRestSender::createManifest(const Uuid& sceneId) {
  auto manifest = std::make_unique<SceneManifest>();
  // Asked before any manifest, because the answer to a manifest request does not tell an unknown
  // scene from one without records of that kind: both give no list. Only this step can make the
  // whole result null.
  if (!getSceneSettings(sceneId)) {
    return nullptr;
  }
  for (const ManifestKind& kind : manifestKinds) {
    // A null list leaves its kind unset and the loop goes on. This covers a failed request as well
    // as 204 and 404, so one failing kind does not cost the others.
    if (auto list = fetchManifest(sceneId, kind.word)) {
      LOG(DEBUG) << "Manifest: " << list->size() << kind.logText;
      ((*manifest).*kind.store)(std::move(list));
    }
  }
  return manifest;
}

std::shared_ptr<RenderComposition> PrydenRestSender::requestRenderResult(const Uuid& sceneId, std::uint64_t ticketId,
                                                                         const RenderTargetId& target) {
  const std::string address = withTarget(sceneAddress(sceneId).segment(words::renderResult), ticketId, target).text();
  // The composition reader bounds what it reads by the payload's own header.
  const http_response reply = RestSender::getCached(getBaseAddress(), m_timeoutMs)->get(address);
  if (reply.status_code() != 200) {
    logStatus(getPrefix, address, reply.status_code());
    return nullptr;
  }
  return readRenderComposition(reply);
}

std::shared_ptr<RenderComposition> PrydenRestSender::readRenderComposition(const http_response& reply) {
  RenderCompositionData data;
  // The composition is taken out of data only after a successful read; a payload that is refused
  // gives null, just as a status other than 200 does above.
  if (!data.readHttpResponse(reply)) {
    return nullptr;
  }
  return data.getComposition();
}

bool PrydenRestSender::updateScene(const Uuid& sceneId, const SceneSettings& settings) {
  // 200 is accepted beside 201, unlike for render settings, cameras, lights, volumes and
  // materials, where 201 alone counts as success.
  return putRecord(getBaseAddress(), m_timeoutMs, sceneAddress(sceneId).segment(words::settings),
                   writeSceneSettings(settings), {201, 200});
}

bool PrydenRestSender::updatePluginVersion(const Uuid& sceneId, const VersionInformation& version) {
  return putRecord(getBaseAddress(), m_timeoutMs, sceneAddress(sceneId).segment(words::version), writeVersion(version),
                   {200});
}

bool PrydenRestSender::updateRenderSettings(const Uuid& sceneId, const RenderSettings& settings) {
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::renderSettings, settings.id),
                   writeRenderSettings(settings), {201});
}

bool PrydenRestSender::updateCamera(const Uuid& sceneId, const CameraSettings& camera) {
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::cameras, camera.id),
                   writeCameraSettings(camera), {201});
}

bool PrydenRestSender::updateLight(const Uuid& sceneId, const Light& light) {
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::lights, light.id), writeLight(light),
                   {201});
}

bool PrydenRestSender::removeLight(const Uuid& sceneId, const Identifier& lightId) {
  return requestOk(getBaseAddress(), m_timeoutMs, methods::DEL, delPrefix, recordAddress(sceneId, words::lights, lightId));
}

bool PrydenRestSender::updateVolume(const Uuid& sceneId, const VolumeObject& volume) {
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::volumes, volume.id),
                   writeVolumeObject(volume), {201});
}

bool PrydenRestSender::removeVolume(const Uuid& sceneId, const Identifier& volumeId) {
  return requestOk(getBaseAddress(), m_timeoutMs, methods::DEL, delPrefix,
                   recordAddress(sceneId, words::volumes, volumeId));
}

bool PrydenRestSender::updateMaterial(const Uuid& sceneId, const MaterialSettings& material) {
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::materials, material.id),
                   writeMaterialSettings(material), {201});
}

bool PrydenRestSender::updatePreviewMaterial(const Uuid& sceneId, const MaterialSettings& material) {
  return putRecord(getBaseAddress(), m_timeoutMs,
                   recordAddress(sceneId, words::materials, material.id).query("replace", "PreviewMaterial"),
                   writeMaterialSettings(material), {201});
}

bool PrydenRestSender::updateInstance(const Uuid& sceneId, const std::shared_ptr<const InstanceSettings>& instance) {
  // Checked first because the address already needs the id of the instance. Nothing is logged for
  // a null pointer.
  if (!instance) {
    return false;
  }
  return putRecord(getBaseAddress(), m_timeoutMs, recordAddress(sceneId, words::instances, instance->id),
                   writeInstanceSettings(*instance), {201, 200});
}

bool PrydenRestSender::updateInstances(const Uuid& sceneId, const SceneDescription& scene) {
  const auto count = static_cast<std::uint32_t>(scene.getInstances().size());
  // Having nothing to send counts as success and causes no traffic, so a scene without instances
  // does not look like a failed transfer.
  if (count == 0) {
    LOG(DEBUG) << "[REST] No instances to send";
    return true;
  }
  const std::string address =
      recordAddress(sceneId, words::instances, Identifier{0}).query("format", "binary").text();
  // The handler is given a plain pointer to the scene and the range from 0 to count. The scene
  // must therefore stay alive and unchanged until putBinary returns.
  auto stream = std::make_shared<ChunkStream>(std::make_shared<InstanceChunkHandler>(&scene, 0, count));
  const std::uint64_t size = ChunkStream::headerSize + stream->getPayloadSize();
  // Only a warning: the batch is still sent as one request. The resumable upload further down
  // serves geometry arrays alone.
  LOG_IF(WARNING, size > uploadChunkSize)
      << "Instance Settings upload exceeds upload size limit: " << size << " > " << uploadChunkSize;
  StreamSerializer body(std::move(stream));
  const Reply reply = putBinary(getBaseAddress(), m_timeoutMs, address, body);
  if (!isOneOf(reply.status, {201, 200})) {
    logStatus(putPrefix, address, reply.status);
    return false;
  }
  // Dropped entries are logged but do not change the result, so true means the batch was accepted,
  // not that each instance in it was stored.
  logDroppedEntries(reply, address);
  return true;
}

std::int32_t PrydenRestSender::updateMeshes(const Uuid& sceneId, const SceneDescription& scene,
                                            const SceneManifest* manifest) {
  // The selection happens here and not in the caller; the manifest may be null, and selectBatch
  // then takes all meshes.
  auto batch = MeshChunkHandler::selectBatch(scene, manifest);
  if (batch.empty()) {
    LOG(WARNING) << "No meshes with updates!";
    return 0;
  }
  // Taken before the batch is moved into the handler. The method returns this number even if the
  // renderer reports dropped entries, so it counts meshes sent, not meshes stored.
  const auto count = static_cast<std::int32_t>(batch.size());
  const std::string address = recordAddress(sceneId, words::meshes, Identifier{0}).query("format", "binary").text();
  auto stream = std::make_shared<ChunkStream>(std::make_shared<MeshChunkHandler>(std::move(batch)));
  const std::uint64_t size = ChunkStream::headerSize + stream->getPayloadSize();
  LOG_IF(WARNING, size > uploadChunkSize)
      << "Mesh Settings upload exceeds upload size limit: " << size << " > " << uploadChunkSize;
  StreamSerializer body(std::move(stream));
  const Reply reply = putBinary(getBaseAddress(), m_timeoutMs, address, body);
  // -1 keeps a failure apart from 0, which means that no mesh needed sending. Here a 200 is not
  // taken as success, while updateInstances accepts it.
  if (reply.status != 201) {
    logStatus(putPrefix, address, reply.status);
    return -1;
  }
  logDroppedEntries(reply, address);
  return count;
}

bool PrydenRestSender::updateMeshData(const Uuid& sceneId, const std::shared_ptr<const Submesh>& submesh,
                                      SerializationDataType kind) {
  const std::u16string_view word = meshDataPathWord(kind);
  // Kinds that have no path word of their own are turned away before submesh is looked at, without
  // a log line.
  if (word.empty()) {
    return false;
  }
  if (!submesh) {
    LOG(WARNING) << "[REST] No mesh data sent: no submesh given";
    return false;
  }
  // The path names the mesh and the query the submesh, so submeshes that share a MeshId share the
  // path and differ only in submeshId.
  const RestAddress address = RestAddress()
                                  .segment(words::scenes)
                                  .segment(sceneId)
                                  .segment(words::meshes)
                                  .segment(submesh->MeshId)
                                  .segment(word)
                                  .query("submeshId", submesh->id.value);
  const std::string text = address.text();
  // The copy shares the arrays: the pieces of an upload are sent from them in place.
  MeshBinarySerializer payload(std::make_shared<Submesh>(*submesh), kind);
  // An array of exactly uploadChunkSize bytes still goes out as a single PUT; one byte more takes
  // the resumable way.
  if (payload.getPayloadSize() > uploadChunkSize) {
    const std::int32_t status = resumableUpload(address, payload);
    // A 206 from resumableUpload lands in the failure branch too: the renderer then has the bytes
    // but never confirmed the array.
    if (isOneOf(status, {200, 201})) {
      return true;
    }
    LOG(WARNING) << uploadPrefix << text << " - Status: " << status;
    return false;
  }
  const Reply reply = putBinary(getBaseAddress(), m_timeoutMs, text, payload);
  if (isOneOf(reply.status, {201, 200})) {
    return true;
  }
  logStatus(putPrefix, text, reply.status);
  return false;
}

// Uploads one large array in pieces. An opening PUT announces type and size and yields the upload
// address; pieces of at most uploadChunkSize bytes follow, each starting where the renderer's last
// Range reply says. Returns the status that ended the upload, or a 500 or 404 of its own when the
// replies cannot be followed.
std::int32_t PrydenRestSender::resumableUpload(RestAddress address, MeshBinarySerializer& payload) {
  // Read once for the whole upload, so that a change of the base address in between cannot send
  // later pieces to another renderer than the one that opened the upload.
  const std::string baseAddress = getBaseAddress();
  const std::uint64_t total = payload.getPayloadSize();
  const std::string opening = address.rawQuery("uploadType=resumable").text();
  auto request = makeRequest(methods::PUT, opening);
  if (request) {
    request->headers().add("X-Upload-Content-Type", octetStream);
    request->headers().add("X-Upload-Content-Length", std::to_string(total));
    // The renderer takes no body without a declared length, an empty one included.
    request->headers().set_content_length(0);
  }
  const Reply opened = exchange(baseAddress, m_timeoutMs, std::move(request));
  if (opened.status != 200) {
    logStatus(putPrefix, opening, opened.status);
    return opened.status;
  }
  const auto& headers = opened.response.headers();
  const auto location = headers.find("Location");
  // A missing header and an empty one are told apart by the returned code only, 500 against 404;
  // updateMeshData treats both as failure and logs the number.
  if (location == headers.end()) {
    return 500;
  }
  if (location->second.empty()) {
    return 404;
  }
  // Stays empty when the base address is no URI. Otherwise it is the path prefix the upload
  // address is checked against.
  std::string basePath;
  try {
    basePath = web::uri(baseAddress).path();
  } catch (const std::exception&) {
    // The request layer sends nothing to an address that is no URI either.
  }
  // The address comes from a reply, so it is used only if uploadAddressOf accepts it below
  // basePath; from here on the pieces go there and no longer to the opening address.
  const auto uploadAddress = uploadAddressOf(location->second, basePath);
  if (!uploadAddress) {
    LOG(WARNING) << "[REST] resumable upload refused the upload address \"" << location->second
                 << "\": it is not a plain path below " << basePath;
    return 500;
  }

  // offset is where the next piece starts and can move back when the renderer asks for bytes
  // again. mostHeld is the highest offset reached so far and never falls.
  std::uint64_t offset = 0;
  std::uint64_t mostHeld = 0;
  int repliesWithoutProgress = 0;
  std::int32_t status = 206;
  while (status == 206) {
    // offset stays below total here because the loop ends once it is reached, so the subtraction
    // cannot wrap. With a total of 250 and pieces of 100, the ends are 100, 200 and 250.
    const std::uint64_t end = offset + std::min(total - offset, uploadChunkSize);
    auto piece = makeRequest(methods::PUT, *uploadAddress);
    if (!piece || !payload.writeRangeHttpRequest(*piece, offset, end)) {
      return 500;
    }
    // The second number is the end of the piece as computed above, one past its last byte: the
    // first 100 of 250 bytes are announced as "bytes 0-100/250".
    piece->headers().add("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(end) + "/" +
                                              std::to_string(total));
    const Reply reply = exchange(baseAddress, m_timeoutMs, std::move(piece));
    status = reply.status;
    if (status == 200 || status == 201) {
      break;
    }
    // Any other status ends the upload at once; a piece is not sent again after an error, only
    // when a 206 asks for it.
    if (status != 206) {
      LOG(WARNING) << uploadPrefix << *uploadAddress << " - Status: " << status;
      break;
    }
    const auto& pieceHeaders = reply.response.headers();
    const auto range = pieceHeaders.find("Range");
    if (range == pieceHeaders.end()) {
      LOG(WARNING) << "[REST] resumable upload returned no range!";
      return 500;
    }
    std::int64_t first = 0;
    std::int64_t last = 0;
    // A negative end passes parseRangeHeader, as in "bytes=0--5", and has to be caught here before
    // the cast below would turn it into a huge unsigned offset.
    if (!parseRangeHeader(range->second, first, last) || last < 0) {
      LOG(WARNING) << "[REST] resumable upload returned a range it cannot go on from: \"" << range->second << "\"";
      return 500;
    }
    // The loop tracks a single offset and so can only go on from a range without a gap at its
    // front.
    if (first != 0) {
      LOG(WARNING) << "[REST] resumable upload returned a range that does not start at 0: \"" << range->second
                   << "\"";
      return 500;
    }
    // The end of the range is taken as the start of the next piece without adding one:
    // "bytes=0-100" continues at byte 100, in line with how Content-Range is written above.
    offset = static_cast<std::uint64_t>(last);
    // A renderer that keeps asking for bytes it already asked for would have the upload run for ever.
    if (offset > mostHeld) {
      // Progress is measured against the maximum, not the previous reply. For the offsets 100, 50,
      // 100 the second and third both count as without progress, so a renderer that swings between
      // two positions is stopped as well.
      mostHeld = offset;
      repliesWithoutProgress = 0;
    } else if (++repliesWithoutProgress >= maxRepliesWithoutProgress) {
      LOG(WARNING) << "[REST] resumable upload made no progress";
      return 500;
    }
    // Nothing is left to send, yet the status is still 206. Leaving the loop returns it, and the
    // caller reports a failure.
    if (offset >= total) {
      LOG(WARNING) << "[REST] resumable upload: the renderer holds all " << total
                   << " bytes but did not report the array stored";
      break;
    }
  }
  return status;
}

// Reads a header such as "bytes=0-1048576" into 0 and 1048576. The unit may be in any case, but
// blanks around it or the numbers are refused. first and last are written only on success.
bool PrydenRestSender::parseRangeHeader(std::string_view value, std::int64_t& first, std::int64_t& last) {
  const auto equals = value.find('=');
  if (equals == std::string_view::npos) {
    return false;
  }
  std::string unit(value.substr(0, equals));
  for (char& c : unit) {
    // The detour over unsigned char is needed because std::tolower is undefined for negative
    // values, which a plain char can hold for bytes above 127.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (unit != "bytes") {
    return false;
  }
  // The first dash after the equals sign separates the numbers. A start can therefore not be
  // negative: "bytes=-5" leaves empty text before the dash and fails.
  const auto dash = value.find('-', equals + 1);
  if (dash == std::string_view::npos) {
    return false;
  }
  const auto from = toInt64(value.substr(equals + 1, dash - equals - 1));
  const auto to = toInt64(value.substr(dash + 1));
  if (!from || !to) {
    return false;
  }
  first = *from;
  last = *to;
  return true;
}

bool PrydenRestSender::updateImage(const std::shared_ptr<const quillo::cg::Image>& image, std::uint64_t stamp,
                                   const Uuid& ownerSceneId) {
  if (!image) {
    LOG(WARNING) << "[REST] No image sent: no image given";
    return false;
  }
  // The address holds no image id or name; the stamp and the owning scene are in the query, and
  // the image itself goes into the streamed body.
  const std::string address = RestAddress()
                                  .segment(words::images)
                                  .segment(words::data)
                                  .query("modified", stamp)
                                  .query("owner", quillo::data::uuidToString(ownerSceneId))
                                  .text();
  // Sending only reads the image.
  StreamSerializer body(ImageStreamBuffer::forSending(std::const_pointer_cast<quillo::cg::Image>(image)));
  const Reply reply = putBinary(getBaseAddress(), m_timeoutMs, address, body);
  if (isOneOf(reply.status, {201, 200})) {
    return true;
  }
  logStatus(putPrefix, address, reply.status);
  return false;
}

bool PrydenRestSender::removeObject(const Uuid& sceneId, const Identifier& objectId, std::uint32_t typeCode) {
  // The word also forms the path, so a type code without one has no address to send a DELETE to
  // and is refused before any exchange.
  const std::u16string_view word = removalPathWord(typeCode);
  if (word.empty()) {
    LOG(WARNING) << "Tried to remove object with unhandled type-id: " << typeCode;
    return false;
  }
  return requestOk(getBaseAddress(), m_timeoutMs, methods::DEL, deletePrefix, recordAddress(sceneId, word, objectId));
}

bool PrydenRestSender::removeScene(const Uuid& sceneId) {
  // A scene is removed through the address of its settings, the same one updateScene writes to and
  // getSceneSettings reads.
  return requestOk(getBaseAddress(), m_timeoutMs, methods::DEL, deletePrefix,
                   sceneAddress(sceneId).segment(words::settings));
}

}  // namespace pryden::shared
