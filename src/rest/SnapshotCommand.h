#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "rest/RestEndpointInterface.h"

namespace quillo::cg {
class Image;
}

namespace pryden::shared {

class RestRouteResult;
class SceneRestEndpoint;

// How long a snapshot may hold its listener thread, and how many may wait at once.
struct SnapshotOptions {
  // A render not finished by then is answered 504 and the thread is free again; the render goes
  // on and its result stays with the broker like any other.
  std::chrono::milliseconds maxWait{60000};
  std::chrono::milliseconds pollInterval{100};
  // Waits beyond this are answered 503 at once: each holds its connection and a render request,
  // and clients asking for more snapshots than the renderer can serve only queue renders up.
  std::size_t maxConcurrentSnapshots = 4;
};

// The scenes action "renderSnapshot": GET "/pryden/v1/scenes/{sceneId}/renderSnapshot?target=&targetId="
// renders the scene (or joins a request of the scene's current state already being served), waits
// on its connection's thread for the result of the target and answers it as a PNG file
// ("image/png", encoded in memory: no file is written, so concurrent snapshots share nothing but
// the broker). The listener's stop ends the wait at once.
//
//   200  the PNG of the composition's image
//   400  "target" or "targetId" not decimal digits within 32 bits
//   404  unknown scene
//   500  nothing to render (no requested target enabled, or the render side serves no requests),
//        the request vanished from the broker, a result without pixels, or the encoding failed
//   503  too many snapshots waiting already, or the listener stops while it waits
//   504  not rendered within the wait bound
//
// One object is shared by the scene endpoints of one listener; its state is the count of waits.
class SnapshotCommand {
public:
  static constexpr std::u16string_view actionName = u"renderSnapshot";

  explicit SnapshotCommand(SnapshotOptions options = {}) : m_options(options) {}

  const SnapshotOptions& options() const { return m_options; }

  void renderSnapshot(SceneRestEndpoint& endpoint, web::http::http_request& request,
                      web::http::http_response& response, const RestRouteResult& route);

private:
  SnapshotOptions m_options;
  std::atomic<std::size_t> m_waiting{0};
};

// Registers "renderSnapshot" on a scenes endpoint (checked by its dynamic type). False, changing
// nothing, for another endpoint type, without command, or when the action is registered already
// (the first handler stays).
bool registerSnapshotCommand(RestEndpointInterface& endpoint, std::shared_ptr<SnapshotCommand> command);

// Makes the response a 200 "image/png" reply with the image as PNG (rows stored bottom first are
// written top first; BGR pixels as RGB; half, float, double and 16-bit pixels as a 16-bit PNG).
// False, leaving the response unchanged, when the image cannot be encoded.
[[nodiscard]] bool writePngReply(const quillo::cg::Image& image, web::http::http_response& response);

}  // namespace pryden::shared
