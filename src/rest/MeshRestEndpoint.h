#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rest/RecordEndpointBase.h"

namespace pryden::shared {

struct Submesh;

// "/pryden/v1/scenes/{sceneId}/meshes" and ".../meshes/{meshId}/{action}": the meshes of a scene.
//
//   GET    .../meshes                                  the list ([{"Mesh": {...}}], null when empty)
//   GET    .../meshes/{meshId}/settings                one submesh's settings
//   PUT    .../meshes/0/settings?format=binary         settings of many submeshes, a "CHNK" stream
//                                                      of "HSEM" entries (201)
//   PUT    .../meshes/{meshId}/{kind}?submeshId=N      one geometry array, a "MESH" stream (201);
//                                                      kind: vertices, normals, texcoords, indices
//   PUT    the same with uploadType=resumable and "X-Upload-Content-Length": opens a resumable
//          upload (200, "Location" names the upload; the array reaches the scene once complete)
//   DELETE .../meshes/{meshId}/settings                removes the submesh (200, 404 when absent)
//
// A failed PUT leaves the scene unchanged and a refused opening no upload behind. No state of its
// own; requests run concurrently.
class MeshRestEndpoint final : public RecordEndpointBase {
public:
  // The API base path the upload locations are built from ("/pryden/v1/").
  using BaseUrlAccess = std::function<std::u16string()>;

  MeshRestEndpoint(std::shared_ptr<const ApplicationRepositoryGate> repository, BaseUrlAccess baseUrl);

  // A submesh with every default and no geometry.
  static std::shared_ptr<Submesh> createSubmesh();

private:
  web::http::http_response handleGet(const RestRouteResult& route) override;
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads) override;
  web::http::http_response handleDelete(const RestRouteResult& route) override;
  web::http::http_response putSettings(web::http::http_request& request, const quillo::data::Uuid& sceneId);

  BaseUrlAccess m_baseUrl;
};

using MeshRequestData = AsyncRequestData;

}  // namespace pryden::shared
