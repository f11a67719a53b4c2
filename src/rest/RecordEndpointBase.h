#pragma once

#include <cstdint>
#include <memory>

#include "rest/ApplicationRepositoryGate.h"
#include "rest/RestEndpointInterface.h"
#include "rest/RestListenerOptions.h"

namespace pryden::shared {

// Base of the scene-record endpoints: GET, PUT and DELETE go to the subclass, every other method is
// answered 405. Each request's data is the method with an empty payload. The endpoints keep no
// state of their own beyond the gate, so one object serves every request of its routes at once.
class RecordEndpointBase : public RestEndpointInterface {
public:
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type type) override;
  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) final;

protected:
  RecordEndpointBase(std::shared_ptr<const ApplicationRepositoryGate> repository, std::uint64_t maxJsonBodyBytes)
      : m_repository(std::move(repository)), m_maxJsonBodyBytes(maxJsonBodyBytes) {}

  virtual web::http::http_response handleGet(const RestRouteResult& route) = 0;
  virtual web::http::http_response handlePut(web::http::http_request& request, const RestRouteResult& route,
                                             UploadManager& uploads) = 0;
  virtual web::http::http_response handleDelete(const RestRouteResult& route) = 0;

  std::shared_ptr<const ApplicationRepositoryGate> m_repository;
  // Longest JSON body read; longer ones are answered 413.
  std::uint64_t m_maxJsonBodyBytes;
};

}  // namespace pryden::shared
