/*
 * Lists the live cached images on GET, looks one up by name on POST and stores an uploaded one on
 * PUT. The action is read from the request's own path, the remaining parameters from the matched
 * route. An upload is decoded, given its hash, checked, and put into its owner scene's table under
 * the gate; only then is it offered to the image cache. Refusals are returned as status codes,
 * except for a malformed owner id, which leaves as an exception.
 */
#include "rest/ImageRestEndpoint.h"

#include <string>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>

#include "base/cg/Image.h"
#include "base/data/Text.h"
#include "base/data/Uuid.h"
#include "constants/RestPathWords.h"
#include "engine/PrydenApi.h"
#include "logging/Log.h"
#include "renderer/targets/ImageResourceManager.h"
#include "rest/RestBody.h"
#include "rest/RestRouteResult.h"
#include "rest/detail/DecimalText.h"
#include "rest/detail/EndpointTools.h"
#include "rest/detail/PathParameters.h"
#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/StreamSerializer.h"

namespace pryden::shared {

using quillo::cg::Image;
using web::http::http_request;
using web::http::http_response;
namespace words = restPathWords;

namespace {

const std::u16string actionKey = u"action";

// The action of the request's own path; a query cannot supply one.
std::u16string actionOf(const http_request& request) {
  return detail::matchRequestPath(request, ImageRestEndpoint::routes()).getParameter(actionKey);
}

// Negative values become 0, since the cast alone would turn -1 into 18446744073709551615.
web::json::value unsignedNumber(std::int64_t value) {
  return web::json::value::number(static_cast<std::uint64_t>(value < 0 ? 0 : value));
}

// The two shapes differ: only a miss carries an Id, set to 0, and only a hit carries the sizes. A
// client can tell them apart by that, as the status is 200 for both.
web::json::value searchResult(const std::shared_ptr<Image>& image) {
  web::json::value found = web::json::value::object();
  if (image) {
    found["Name"] = web::json::value::string(image->name);
    found["Width"] = unsignedNumber(image->width);
    found["Height"] = unsignedNumber(image->height);
    found["Depth"] = unsignedNumber(image->depth);
    found["Modified"] = web::json::value::number(image->modificationHash);
  } else {
    found["Id"] = web::json::value::number(0);
    found["Name"] = web::json::value::string("");
    found["Modified"] = web::json::value::number(0);
  }
  web::json::value body = web::json::value::object();
  body["Image"] = std::move(found);
  return body;
}

}  // namespace

const std::vector<RestRoute>& ImageRestEndpoint::routes() {
  // Built once, on the first call; the initialisation of a local static is thread-safe, and the
  // returned reference stays valid for later requests.
  static const std::vector<RestRoute> templates = {
      RestRoute(detail::routeTemplate({words::pryden, words::v1, words::images})),
      RestRoute(detail::routeTemplate({words::pryden, words::v1, words::images, u"{action}"})),
  };
  return templates;
}

ImageRestEndpoint::ImageRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate,
                                     ImageResourceManager* images, std::uint64_t maxJsonBodyBytes)
    : m_api(api),
      m_gate(std::move(gate)),
      m_images(images != nullptr ? images : &ImageResourceManager::getInstance()),
      m_maxJsonBodyBytes(maxJsonBodyBytes) {
  // A gate made here has its own mutex and so excludes only users of this same gate. Where other
  // code reaches the same repository, the gate shared with it has to be passed in.
  if (!m_gate) {
    m_gate = ApplicationRepositoryGate::ofFacade(api);
  }
  // A null facade is only logged. With the gate made above there is then no repository, so listing
  // and searching still work while an otherwise valid upload finds no scene and is answered 404.
  LOG_IF(WARNING, m_api == nullptr) << "[REST] NetworkController is nullptr!";
}

http_response ImageRestEndpoint::handleRequest(const AsyncRequestData::Type& type, http_request& request,
                                               const RestRouteResult& route, UploadManager&,
                                               const std::shared_ptr<AsyncRequestData>&) {
  switch (type) {
    case AsyncRequestData::Type::Get: return handleGet(request, route);
    case AsyncRequestData::Type::Post: return handlePost(request, route);
    case AsyncRequestData::Type::Put: return handlePut(request, route);
    case AsyncRequestData::Type::Delete: return detail::statusResponse(501);
  }
  // Reached only by a value outside the four enumerators; leaving out a default lets compilers
  // warn when a new type is not handled.
  return detail::statusResponse(405);
}

web::json::value ImageRestEndpoint::writeImageDescription(const Image& image) {
  web::json::value description = web::json::value::object();
  description["Href"] = web::json::value::string(image.name);
  description["Hash"] = web::json::value::number(image.modificationHash);
  // Derived from the name alone; the image itself is not consulted.
  description["IsFromFile"] = web::json::value::boolean(ImageResourceManager::isFile(image.name));
  description["ImageDataType"] = web::json::value::number(static_cast<std::int32_t>(image.imageDataType));
  description["Width"] = unsignedNumber(image.width);
  description["Height"] = unsignedNumber(image.height);
  description["BitsPerPixel"] = unsignedNumber(image.bitsPerPixel);
  description["NumChannels"] = unsignedNumber(image.channelCount);
  description["Gamma"] = web::json::value::number(static_cast<double>(image.gamma));
  description["IsRgbReversed"] = web::json::value::boolean(image.isRgbInversed);
  return description;
}

http_response ImageRestEndpoint::handleGet(http_request& request, const RestRouteResult& route) {
  // An id that is not valid, or is 0, counts as none given and leads to the full list.
  const quillo::data::Identifier imageId = route.getIdParameter(u"imageId");
  if (!actionOf(request).empty() || (imageId.isValid() && imageId.value != 0)) {
    // No image actions or single-image reads exist.
    return detail::statusResponse(501);
  }
  web::json::value list = web::json::value::array();
  std::size_t index = 0;
  for (const std::string& name : m_images->getImageCache().getLiveImageNames()) {
    // The names are those of the last collection; an image that expired since is left out.
    if (const auto image = m_images->getImage(name)) {
      // The index advances only for images that are still there, so the array has no gaps: of the
      // names a, b and c with b expired, a lands at 0 and c at 1.
      list[index++] = writeImageDescription(*image);
    }
  }
  return detail::jsonResponse(200, list);
}

http_response ImageRestEndpoint::handlePost(http_request& request, const RestRouteResult& route) {
  if (actionOf(request) != words::search) {
    return detail::statusResponse(404);
  }
  // The content type and the search mode are checked before the body is read, so a request that
  // fails on either costs no parsing.
  if (!detail::hasJsonContentType(request)) {
    LOG(WARNING) << "[REST] Image: search has no json body!";
    return detail::statusResponse(400);
  }
  // The same word names the action and the parameter that holds the search mode. The mode is
  // compared exactly, letter case included.
  if (route.getParameter(std::u16string(words::search)) != u"byName") {
    return detail::statusResponse(400);
  }
  // A status other than 0 means the body was not accepted, for which m_maxJsonBodyBytes sets the
  // limit; that status is passed on unchanged.
  const JsonBody body = readJsonBody(request, m_maxJsonBodyBytes);
  if (body.status != 0) {
    return detail::statusResponse(body.status);
  }
  // Members are looked up only in an object, so a body that is an array or a bare number is
  // refused just like an object without a name.
  const web::json::value* name = body.value.is_object() ? memberOf(body.value, "Name") : nullptr;
  if (name == nullptr) {
    LOG(WARNING) << "[REST] Image: No name field in image search!";
    return detail::statusResponse(400);
  }
  if (!name->is_string()) {
    LOG(WARNING) << "[REST] Image: the search's \"Name\" is not a text";
    return detail::statusResponse(400);
  }
  // An unknown name is an ordinary result and is answered 200 with the miss shape of searchResult.
  return detail::jsonResponse(200, searchResult(m_images->getImage(name->as_string())));
}

http_response ImageRestEndpoint::handlePut(http_request& request, const RestRouteResult& route) {
  // Checked before decoding, so that an upload to an unknown action is not decoded first.
  if (actionOf(request) != words::data) {
    return detail::statusResponse(404);
  }
  // The serializer works on this same stream, which is why the image is fetched from the stream
  // once the request has been read.
  const auto stream = ImageStreamBuffer::forReceiving();
  StreamSerializer serializer(stream);
  if (!serializer.readHttpRequest(request)) {
    // A body that is not one whole image stream is the client's fault.
    LOG(WARNING) << "[REST] Image: could not read http request!";
    return detail::refusedBinaryBody(request, "Image");
  }
  // The body was read without error, so a missing image is put down to the server and answered
  // 500.
  const std::shared_ptr<Image> image = stream->getImage();
  if (!image) {
    LOG(WARNING) << "[REST] Image: could not receive image!";
    return detail::statusResponse(500);
  }
  return storeImage(image, route);
}

http_response ImageRestEndpoint::storeImage(const std::shared_ptr<Image>& image, const RestRouteResult& route) {
  const auto modified = detail::parseDecimal(std::u16string_view(route.getParameter(u"modified")));
  // The hash from the request replaces the one the image came with. A missing or unreadable value
  // does not refuse the upload; it is stored with hash 0.
  if (modified) {
    image->modificationHash = *modified;
  } else {
    LOG(WARNING) << "Error while reading image modified-hash";
    image->modificationHash = 0;
  }
  // Malformed UUID text throws RestRequestError: answered 400.
  const quillo::data::Uuid owner = route.getUuidParameter(u"owner");

  if (!ImageResourceManager::isInternalResource(image->name)) {
    // Only client-made resources are uploaded; anything else would be kept by nobody.
    LOG(WARNING) << "[REST] Image: upload of '" << image->name
                 << "' refused: only shader:// and preset:// images are stored";
    return detail::statusResponse(400);
  }
  // The checks on name, owner and pixels need no repository, so they run before the gate is taken
  // and do not hold up other requests.
  if (owner.is_nil()) {
    LOG(WARNING) << "[REST] Image: upload of '" << image->name << "' refused: no owner scene";
    return detail::statusResponse(400);
  }
  if (!image->hasData() || image->dataSize() == 0) {
    LOG(WARNING) << "[REST] Image: upload of '" << image->name << "' refused: the image has no pixels";
    return detail::statusResponse(400);
  }
  LOG(DEBUG) << "Received shader: " << image->name << " for scene: " << quillo::data::uuidToString(owner);

  // Declared outside the block so that the result outlives the lock: the gate is released before
  // the cache is touched.
  bool stored = false;
  {
    const auto locked = m_gate->lock();
    // Declared after the lock, the scene reference is released before it, so even a last reference
    // would go while the gate is still held.
    const auto scene = locked.findScene(owner);
    if (!scene) {
      LOG(DEBUG) << "Could not find scene for shader: " << image->name;
      return detail::statusResponse(404);
    }
    // The scene's table keeps the image alive; the cache only indexes it.
    stored = scene->upsertImage(image);
  }
  // A repeated upload succeeds without effect: the scene keeps what it has, the cache is left
  // alone, and the client still gets 200.
  if (!stored) {
    LOG(DEBUG) << "Received information already present! Not necessary to receive " << image->name << " again!";
    return detail::statusResponse(200);
  }
  // Must follow the scene's store, since an image known only to the cache would have no owner once
  // this request ends. A refusal by the cache does not change the answer, because the scene
  // already holds the image.
  if (m_images->addImage(image)) {
    LOG(DEBUG) << "caching shader: " << image->name << " hash: " << image->modificationHash;
  } else {
    LOG(DEBUG) << "Received information already present! Not necessary to receive " << image->name << " again!";
  }
  return detail::statusResponse(200);
}

}  // namespace pryden::shared
