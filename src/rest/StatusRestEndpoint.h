#pragma once

#include <cstdint>
#include <vector>

#include "base/data/Uuid.h"
#include "rest/CommandRestEndpoint.h"
#include "rest/RestRoute.h"

namespace web::json {
class value;
}

namespace pryden::shared {

class PrydenApi;

// "/pryden/v1/status/{action}": the running renderer rather than a scene. GET only.
//
//   ping               {"ApplicationInfo": info, "Status": status, "LiveId": live scene UUID text}
//   info (or empty)    {"ApplicationName", "ApplicationVersion", "_links": {"Scenes": {"Href"}}}
//   renderStatus       {"Status", "CurrentProcessingIndex", "TotalProcessingAmount"}
//   systemInformation  {"SystemInformation": the render API's description, or null}
//   closeRenderer      200 when the close request was passed on, 500 without render API; no body
//
// closeRenderer answers GET because clients speak it; the listener's host, origin and fetch-site
// checks keep web pages from sending it. One shared object serves every request; it changes
// nothing of its own, and what it reads of the render API is safe on any thread.
class StatusRestEndpoint : public RouteCommandRestEndpoint {
public:
  static const RestRoute& route();

  // The facade is not owned and may be null: every query then gives its value for no facade.
  explicit StatusRestEndpoint(PrydenApi* api);

  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

  web::json::value writeInfoJson() const;
  // 0 without facade.
  std::uint8_t getRenderStatus() const;
  // The nil UUID without facade.
  quillo::data::Uuid getLiveId() const;
  // 1 of 1 without facade.
  void getProcessingProgress(std::int32_t& current, std::int32_t& total) const;
  // False without facade or render API.
  bool closeRenderer() const;

private:
  void configureRoutes();

  void pingAction(web::http::http_response& response) const;
  void infoAction(web::http::http_response& response) const;
  void renderStatusAction(web::http::http_response& response) const;
  void systemInformationAction(web::http::http_response& response) const;
  void closeRendererAction(web::http::http_response& response) const;

  PrydenApi* m_api;
};

}  // namespace pryden::shared
