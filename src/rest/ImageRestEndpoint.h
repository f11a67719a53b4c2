#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/CommandRestEndpoint.h"
#include "rest/RestListenerOptions.h"
#include "rest/RestRoute.h"

namespace web::json {
class value;
}

namespace quillo::cg {
class Image;
}

namespace pryden {
class ImageResourceManager;
}

namespace pryden::shared {

class PrydenApi;

// The renderer's images: "/pryden/v1/images" and "/pryden/v1/images/{action}".
//
//   GET    /images                      200, JSON array of the live images' descriptions ([] when none)
//   GET    /images/{action}, ?imageId   501 (no image actions exist)
//   POST   /images/search?search=byName {"Name"} -> {"Image": {"Name", "Width", "Height", "Depth", "Modified"}}
//   PUT    /images/data?modified=&owner=  one "GAMI" image stream for the owner scene
//   DELETE                              501
//
// An upload is stored in its scene's image table (which keeps it alive) and indexed by the image
// cache, where materials find it by name. Only internal resources ("shader://", "preset://") of a
// known scene are stored; every upload that is not stored is refused, never answered 200: 400 for
// an image of another kind, without owner or without pixels, 404 for an unknown owner scene. An
// upload the scene already holds in that version answers 200 and changes nothing.
//
// No state of its own: the cache guards itself, the scene is reached through the repository gate,
// and a body is read before the gate is taken. Never touches OpenGL.
class ImageRestEndpoint : public RouteCommandRestEndpoint {
public:
  static const std::vector<RestRoute>& routes();

  // The facade is not owned and may be null (logged; lists and searches still work, uploads find
  // no scene). Without a gate the endpoint makes its own from the facade; without an image
  // manager it uses the program's.
  explicit ImageRestEndpoint(PrydenApi* api, std::shared_ptr<const ApplicationRepositoryGate> gate = nullptr,
                             ImageResourceManager* images = nullptr,
                             std::uint64_t maxJsonBodyBytes = RestListenerOptions{}.maxJsonBodyBytes);

  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

  // The description of one image, as the list gives it.
  static web::json::value writeImageDescription(const quillo::cg::Image& image);

private:
  web::http::http_response handleGet(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response handlePost(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route);
  web::http::http_response storeImage(const std::shared_ptr<quillo::cg::Image>& image, const RestRouteResult& route);

  PrydenApi* m_api;
  std::shared_ptr<const ApplicationRepositoryGate> m_gate;
  ImageResourceManager* m_images;
  std::uint64_t m_maxJsonBodyBytes;
};

}  // namespace pryden::shared
