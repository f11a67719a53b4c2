#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/data/Uuid.h"
#include "detail/RawHttp.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderTargetId.h"
#include "scenemodel/SceneDescription.h"

namespace kalvo::test {

// A client of a running program's REST interface that sends a whole scene the way a host's sender
// does, record by record over one kept-alive connection, and asks for renders. Each failing step
// answers what failed (empty on success), with the status the program gave.
class RestSceneClient {
public:
  explicit RestSceneClient(std::uint16_t port);

  // Every record of `scene` under `sceneId`: the scene settings (their id the path's), version,
  // render settings, camera, lights, materials, the mesh settings as one "CHNK" of "HSEM" entries,
  // each submesh's arrays as "MESH" bodies (the first vertex array as a resumable upload in three
  // pieces), and the instances as one "CHNK" of "INST" entries.
  std::string sendScene(const quillo::data::Uuid& sceneId, const pryden::shared::SceneDescription& scene);

  // Renders the target, waits until its result is there (polling the progress) and fetches and
  // decodes it into `result`.
  std::string render(const quillo::data::Uuid& sceneId, const pryden::shared::RenderTargetId& target,
                     std::chrono::milliseconds timeout, std::shared_ptr<pryden::shared::RenderComposition>& result);

private:
  HttpReply send(const RequestSpec& spec);
  std::string put(const std::string& path, const std::string& body, const std::string& contentType,
                  int expected);

  std::uint16_t m_port;
  std::unique_ptr<HttpConnection> m_connection;
};

}  // namespace kalvo::test
