#pragma once

#include <functional>
#include <memory>

#include "rest/RestEndpointInterface.h"

namespace pryden::shared {

class ApplicationRepository;

// "/pryden/v1/uploads/{uploadId}": GET reports how many bytes of an upload have arrived, PUT stores
// the next piece ("Content-Range" "bytes start-end/total") and hands the upload over once complete.
// The reply's "Range" and "Content-Range" figures count bytes received, not the last index.
class UploadRestEndpoint : public RestEndpointInterface {
public:
  // The engine facade's application repository, or null when it has none; uploads are only
  // completed while there is one. Called on the listener's threads.
  using ApplicationRepositoryAccess = std::function<ApplicationRepository*()>;

  explicit UploadRestEndpoint(ApplicationRepositoryAccess applicationRepository);

  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type type) override;
  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

private:
  web::http::http_response handleGet(const RestRouteResult& route, UploadManager& uploads);
  web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                     UploadManager& uploads);

  ApplicationRepositoryAccess m_applicationRepository;
};

}  // namespace pryden::shared
