/*
 * Answers a scene request with a PNG of one render target, blocking the calling thread until the
 * renderer has delivered it. The registered handler passes the request to the command, which takes
 * a wait slot, asks the endpoint for a render, polls the ticket's status and encodes the stored
 * image as the reply. The counter of waiting requests is shared between threads and bounds how
 * many of them block at once. Repository access goes through the endpoint, whose methods take the
 * gate one by one, so scene state can change between two calls.
 */
#include "rest/SnapshotCommand.h"

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <cpprest/http_msg.h>
#include <glm/gtc/packing.hpp>

#include "base/cg/Image.h"
#include "base/data/Uuid.h"
#include "base/imageio/OpenImageLoader.h"
#include "logging/Log.h"
#include "rest/RestRouteResult.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/detail/EndpointTools.h"
#include "rest/detail/PathParameters.h"
#include "rest/detail/StopSignal.h"
#include "scenemodel/RenderRequestBroker.h"

namespace pryden::shared {

using quillo::cg::Image;
using quillo::cg::ImageDataType;
using web::http::http_request;
using web::http::http_response;

namespace {

// Holds one of the command's wait slots for as long as it lives; empty when none was free.
class WaitSlot {
public:
  // Takes a slot without locking. A failed exchange reloads the current count, so the limit is
  // tested again before each retry. With a limit of 2 and 1 waiting, the count becomes 2 and the
  // next caller gets nothing; a limit of 0 refuses everyone.
  WaitSlot(std::atomic<std::size_t>& waiting, std::size_t limit) : m_waiting(waiting) {
    std::size_t current = m_waiting.load();
    while (current < limit) {
      if (m_waiting.compare_exchange_weak(current, current + 1)) {
        m_held = true;
        return;
      }
    }
  }
  ~WaitSlot() {
    // Only a slot that was really taken is given back; otherwise a refused request would lower the
    // count and let too many in.
    if (m_held) {
      --m_waiting;
    }
  }
  // A copy would release the same slot twice.
  WaitSlot(const WaitSlot&) = delete;
  WaitSlot& operator=(const WaitSlot&) = delete;

  bool isHeld() const { return m_held; }

private:
  std::atomic<std::size_t>& m_waiting;
  bool m_held = false;
};

std::size_t bytesPerChannel(ImageDataType type) {
  switch (type) {
    case ImageDataType::Int8: return 1;
    case ImageDataType::Int16:
    case ImageDataType::Half: return 2;
    case ImageDataType::Float: return 4;
    case ImageDataType::Double: return 8;
    // 0 marks a type that cannot be encoded; writePngReply refuses it before any pixel is read.
    default: return 0;
  }
}

// The encoder takes 8-bit or 32-bit float channels; the other pixel types become floats.
std::vector<float> toFloats(const Image& image, std::size_t values) {
  // One float per channel value, not per pixel. The values are copied out with memcpy because the
  // byte buffer need not be aligned for the wider types.
  std::vector<float> floats(values);
  const std::uint8_t* bytes = image.data();
  for (std::size_t i = 0; i < values; ++i) {
    switch (image.imageDataType) {
      case ImageDataType::Half: {
        std::uint16_t half = 0;
        std::memcpy(&half, bytes + i * 2, 2);
        floats[i] = glm::unpackHalf1x16(half);
        break;
      }
      case ImageDataType::Int16: {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + i * 2, 2);
        // Maps the full unsigned range to 0..1: 65535 becomes 1.0 and 13107 becomes 0.2. Half and
        // double values keep their scale.
        floats[i] = static_cast<float>(value) / 65535.0f;
        break;
      }
      case ImageDataType::Double: {
        double value = 0.0;
        std::memcpy(&value, bytes + i * 8, 8);
        floats[i] = static_cast<float>(value);
        break;
      }
      // Only Float gets here from writePngReply, which sends Int8 straight to the encoder and
      // rejects unknown types.
      default: std::memcpy(&floats[i], bytes + i * 4, 4); break;
    }
  }
  return floats;
}

}  // namespace

// Replaces the response only on success; after false it is untouched and the caller must set an
// error status.
bool writePngReply(const Image& image, http_response& response) {
  const std::size_t channelBytes = bytesPerChannel(image.imageDataType);
  if (!image.hasData() || image.width <= 0 || image.height <= 0 || image.channelCount < 1 ||
      image.channelCount > 4 || channelBytes == 0) {
    LOG(WARNING) << "[REST] Snapshot: cannot encode an image of " << image.width << "x" << image.height << " x "
                 << image.channelCount << " channels of type " << static_cast<int>(image.imageDataType);
    return false;
  }
  // Widened before multiplying, so large images do not overflow int. 1920 x 1080 x 4 gives 8294400
  // values, which need 16588800 bytes as Half.
  const std::size_t values =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * image.channelCount;
  // Keeps the reads below within the buffer; a larger buffer is accepted.
  if (image.dataSize() < values * channelBytes) {
    LOG(WARNING) << "[REST] Snapshot: the image holds " << image.dataSize() << " bytes, less than its "
                 << values * channelBytes;
    return false;
  }
  std::optional<std::vector<std::uint8_t>> png;
  if (image.imageDataType == ImageDataType::Int8) {
    png = quillo::imageio::encodeImageToMemory("png", image.data(), image.width, image.height, image.channelCount,
                                               false, image.isRgbInversed, true);
  } else {
    const std::vector<float> floats = toFloats(image, values);
    png = quillo::imageio::encodeImageToMemory("png", floats.data(), image.width, image.height, image.channelCount,
                                               true, image.isRgbInversed, true);
  }
  if (!png || png->empty()) {
    return false;
  }
  http_response reply(200);
  reply.set_body(std::move(*png));
  reply.headers().set_content_type("image/png");
  response = std::move(reply);
  return true;
}

bool registerSnapshotCommand(RestEndpointInterface& endpoint, std::shared_ptr<SnapshotCommand> command) {
  // Only a scene endpoint can carry this command, since the handler casts its endpoint back to
  // that type unchecked.
  auto* scenes = dynamic_cast<SceneRestEndpoint*>(&endpoint);
  if (scenes == nullptr || !command) {
    return false;
  }
  // The handler's copy of the shared pointer keeps the command, and with it the slot counter,
  // alive as long as the registration.
  return scenes->registerCommand(
      std::u16string(SnapshotCommand::actionName),
      [command](RestEndpointInterface* self, http_request& request, http_response& response,
                const RestRouteResult& route) {
        command->renderSnapshot(*static_cast<SceneRestEndpoint*>(self), request, response, route);
      });
}

void SnapshotCommand::renderSnapshot(SceneRestEndpoint& endpoint, http_request& request, http_response& response,
                                     const RestRouteResult& route) {
  const quillo::data::Uuid sceneId =
      detail::matchRequestPath(request, SceneRestEndpoint::routes()).getUuidParameter(u"sceneId");
  // Malformed numbers throw RestRequestError: answered 400.
  const RenderTargetId target{detail::parseTargetValue(route, u"target"), detail::parseTargetValue(route, u"targetId")};
  const std::string sceneText = quillo::data::uuidToString(sceneId);

  // Held until the function returns, on every path including exceptions. It is taken after
  // parsing, so malformed requests use no slot.
  const WaitSlot slot(m_waiting, m_options.maxConcurrentSnapshots);
  if (!slot.isHeld()) {
    LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << " refused: " << m_options.maxConcurrentSnapshots
                 << " snapshots are waiting already";
    response = detail::statusResponse(503);
    response.headers().add("Retry-After", "1");
    return;
  }
  if (!endpoint.hasScene(sceneId)) {
    response = detail::statusResponse(404);
    return;
  }
  // Checked up front so that a disabled target fails at once rather than after a wait.
  if (!endpoint.isTargetEnabled(sceneId, target)) {
    // Nothing of what is asked would ever be rendered for this scene.
    LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << ": target " << target.type
                 << " is not enabled in its render settings";
    response = detail::statusResponse(500);
    return;
  }
  // No trace, so the scene's stored requests stay for other clients, and live mode is left as it
  // is.
  std::uint64_t ticket = endpoint.render(sceneId, static_cast<std::uint32_t>(target.type), false, false);
  if (ticket == 0) {
    // Another snapshot or client may have asked for this very state already: its result serves
    // this request too.
    ticket = endpoint.findCurrentTicket(sceneId);
    // A ticket alone is not enough: it must also have a status for this target, or there is
    // nothing to wait for.
    if (ticket == 0 || endpoint.getCompositionStatus(sceneId, ticket, target) == RenderRequestBroker::statusNone) {
      LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << ": nothing will be rendered";
      response = detail::statusResponse(500);
      return;
    }
  }

  const auto deadline = std::chrono::steady_clock::now() + m_options.maxWait;
  std::int32_t status = endpoint.getCompositionStatus(sceneId, ticket, target);
  // The status is tested before the deadline, so a result that arrives during the last step is
  // still served.
  while (status != RenderRequestBroker::statusFinished && status != RenderRequestBroker::statusNone) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << " (ticket " << ticket << ") not rendered within "
                   << m_options.maxWait.count() << " ms";
      response = detail::statusResponse(504);
      return;
    }
    // The last step is cut to the time left: with a 50 ms interval and 20 ms remaining it waits 20
    // ms.
    const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min<std::chrono::steady_clock::duration>(m_options.pollInterval, deadline - now));
    if (const detail::StopSignal* stop = detail::StopSignal::ofThisThread()) {
      // The cast rounds a remainder below one millisecond down to 0, hence the minimum of 1. A
      // stop signal ends the wait early, so shutdown need not sit out the deadline.
      if (stop->waitFor(std::max(step, std::chrono::milliseconds(1)))) {
        LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << " (ticket " << ticket
                     << ") ended: the listener stops";
        response = detail::statusResponse(503);
        return;
      }
    } else {
      std::this_thread::sleep_for(step);
    }
    status = endpoint.getCompositionStatus(sceneId, ticket, target);
  }

  // The loop also ends when the request disappears, for instance because a traced render dropped
  // the scene's stored requests.
  if (status == RenderRequestBroker::statusNone) {
    LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << " (ticket " << ticket
                 << "): the render request is gone";
    response = detail::statusResponse(500);
    return;
  }
  // The result can vanish after the last status check, so it is tested again here. The shared
  // pointer keeps the composition alive while it is encoded.
  const auto composition = endpoint.getRenderComposition(sceneId, ticket, target);
  if (!composition || !composition->image || !composition->image->hasData()) {
    LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << " (ticket " << ticket << ") has no image";
    response = detail::statusResponse(500);
    return;
  }
  if (!writePngReply(*composition->image, response)) {
    LOG(WARNING) << "[REST] Snapshot of scene " << sceneText << ": the image could not be encoded as PNG";
    response = detail::statusResponse(500);
  }
}

}  // namespace pryden::shared
