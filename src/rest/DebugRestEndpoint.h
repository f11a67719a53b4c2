#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rest/CommandRestEndpoint.h"

namespace pryden::shared {

class RestRouter;

// Serves a developer's browser the trace viewer and the frame traces, over GET only:
//   "/pryden/v1/debug/viewTrace/[file]"  a page of the viewer folder (index.html by default)
//   "/pryden/v1/debug/traces/{file}"     a trace-event JSON file of the trace folder
// A file name is one path segment of letters, digits, ".", "_" and "-" (not "." or ".."); the file
// must be a regular file whose canonical path lies directly inside its folder, and of a type the
// folder serves (the viewer: .html, .js, .css, .json, .svg, .png; traces: .json). Files are sent
// with their own content type and "X-Content-Type-Options: nosniff"; anything else, a missing or
// unreadable file included, is answered 404.
class DebugRestEndpoint final : public RouteCommandRestEndpoint {
public:
  DebugRestEndpoint(std::filesystem::path viewerFolder = defaultViewerFolder(),
                    std::filesystem::path traceFolder = defaultTraceFolder());

  web::http::http_response handleRequest(const AsyncRequestData::Type& type, web::http::http_request& request,
                                         const RestRouteResult& route, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>& data) override;

  // "tracing" in the program's data folder.
  static std::filesystem::path defaultViewerFolder();
  // The per-user "perf-trace" folder the frame tracer writes into.
  static std::filesystem::path defaultTraceFolder();

  // Whether a request's file name may name a file at all (before the folder is looked at).
  static bool isServableFileName(std::u16string_view name);

  void viewTraceAction(web::http::http_request& request, web::http::http_response& response);
  void tracesAction(web::http::http_request& request, web::http::http_response& response);

private:
  web::http::http_response handleGet(web::http::http_request& request, const RestRouteResult& route);

  std::filesystem::path m_viewerFolder;
  std::filesystem::path m_traceFolder;
};

// Adds the four debug routes when the debug user interface is enabled; false (nothing added) when
// it is not: the endpoint is a developer's tool, off in every ordinary run.
bool addDebugRoutes(RestRouter& router, bool isDebugUiEnabled,
                    const std::filesystem::path& viewerFolder = DebugRestEndpoint::defaultViewerFolder(),
                    const std::filesystem::path& traceFolder = DebugRestEndpoint::defaultTraceFolder());
// The same with the "EnableDebugUi" key of the settings registry's store (false when absent).
bool addDebugRoutes(RestRouter& router);

}  // namespace pryden::shared
