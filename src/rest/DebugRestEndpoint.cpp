/*
 * Answers GET requests for trace viewer pages and trace files. handleGet starts from a 404
 * response and runs the handler registered for the action; a handler declines by returning early,
 * which leaves the 404 in place. Each handler takes the file name from the request's path, checks
 * its characters, then its extension, and only then lets sendFile look at the disk. The routes
 * exist only when the debug user interface is enabled.
 */
#include "rest/DebugRestEndpoint.h"

#include <optional>
#include <system_error>

#include <cpprest/filestream.h>
#include <cpprest/http_msg.h>

#include "base/data/Folders.h"
#include "base/data/Text.h"
#include "settings/SettingsRegistry.h"
#include "logging/Log.h"
#include "rest/RestRoute.h"
#include "rest/RestRouteResult.h"
#include "rest/RestRouter.h"

namespace pryden::shared {

using web::http::http_request;
using web::http::http_response;

namespace {

const std::u16string viewTraceName = u"viewTrace";
const std::u16string tracesName = u"traces";
const std::u16string debugSegment = u"debug";

struct FileType {
  std::string_view extension;
  std::string_view contentType;
};

// Extensions are compared exactly as written here, so a file named a.JSON finds no type and its
// request stays a 404.
constexpr FileType viewerTypes[] = {
    {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},    {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml"},              {".png", "image/png"},
};
constexpr FileType traceTypes[] = {{".json", "application/json; charset=utf-8"}};

// N is deduced from the table passed in, so both tables share this code without a separate size.
template <std::size_t N>
std::optional<std::string_view> contentTypeOf(const std::filesystem::path& file, const FileType (&types)[N]) {
  const std::string extension = file.extension().string();
  for (const auto& type : types) {
    if (extension == type.extension) {
      return type.contentType;
    }
  }
  return std::nullopt;
}

// The path segments after "debug" and the action, or nothing when the path is not of the action.
std::optional<std::vector<std::u16string>> itemsAfter(const http_request& request, const std::u16string& action) {
  std::u16string path;
  try {
    // A path whose text cannot be converted belongs to no action; the request then ends as a 404
    // instead of an exception.
    path = quillo::data::stringToWString(request.relative_uri().path());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::vector<std::u16string> segments;
  for (auto& piece : splitPath(path)) {
    // Leading, trailing and doubled slashes give empty pieces; with these dropped, viewTrace and
    // viewTrace/ come to the same segments.
    if (!piece.empty()) {
      segments.push_back(std::move(piece));
    }
  }
  // The first debug segment that has a successor decides. For /pryden/v1/debug/traces/a.json the
  // match is at i = 2, the action at 3, and the result starts at 4 with a.json. When the action is
  // the last segment, i + 2 equals the size and the result is an empty list, not an absent one.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (segments[i] == debugSegment) {
      if (segments[i + 1] != action) {
        return std::nullopt;
      }
      return std::vector<std::u16string>(segments.begin() + static_cast<std::ptrdiff_t>(i) + 2, segments.end());
    }
  }
  return std::nullopt;
}

// The file when its canonical path is a regular file directly inside the folder's canonical path
// (a link leading out of the folder does not count).
std::optional<std::filesystem::path> fileInside(const std::filesystem::path& folder, const std::u16string& name) {
  std::error_code error;
  // The folder is resolved as well because the check below compares canonical paths; if the folder
  // were reached through a link, its unresolved path would match no file in it.
  const auto base = std::filesystem::canonical(folder, error);
  if (error) {
    return std::nullopt;
  }
  const auto file = std::filesystem::canonical(base / std::filesystem::path(quillo::data::wstringToString(name)), error);
  // Comparing the parent after resolution refuses files in subfolders and links to elsewhere: with
  // base /d, a link /d/a.json to /e/a.json resolves to the parent /e.
  if (error || file.parent_path() != base || !std::filesystem::is_regular_file(file, error) || error) {
    return std::nullopt;
  }
  return file;
}

void sendFile(const std::filesystem::path& folder, const std::u16string& name, std::string_view contentType,
              http_response& response) {
  const auto file = fileInside(folder, name);
  if (!file) {
    // Both callers pass only names that isServableFileName accepted, so no control characters
    // reach the log here.
    LOG(WARNING) << "[REST] debug file not found: " << quillo::data::wstringToString(name);
    return;
  }
  try {
    // get() waits for the file to open and rethrows a failure, so an unreadable file ends in the
    // catch below.
    auto stream = concurrency::streams::fstream::open_istream(file->string(), std::ios::in | std::ios::binary).get();
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    response.set_status_code(200);
    // An unknown size does not fail a file that did open; the body is then set without a length.
    if (error) {
      response.set_body(stream, std::string(contentType));
    } else {
      response.set_body(stream, size, std::string(contentType));
    }
    response.headers().set_content_type(std::string(contentType));
    response.headers().add("X-Content-Type-Options", "nosniff");
  } catch (const std::exception& error) {
    LOG(WARNING) << "Error while sending file HTTP response: " << error.what();
    LOG(INFO) << file->string();
    // Replaced as a whole, since the status, body and headers of a success may already be set.
    response = http_response(404);
  }
}

}  // namespace

DebugRestEndpoint::DebugRestEndpoint(std::filesystem::path viewerFolder, std::filesystem::path traceFolder)
    : m_viewerFolder(std::move(viewerFolder)), m_traceFolder(std::move(traceFolder)) {
  // The casts in these two handlers hold because runCommand passes its own object, and the
  // handlers are registered only here, on a DebugRestEndpoint.
  registerCommand(viewTraceName, [](RestEndpointInterface* endpoint, http_request& request, http_response& response,
                                    const RestRouteResult&) {
    static_cast<DebugRestEndpoint*>(endpoint)->viewTraceAction(request, response);
  });
  registerCommand(tracesName, [](RestEndpointInterface* endpoint, http_request& request, http_response& response,
                                 const RestRouteResult&) {
    static_cast<DebugRestEndpoint*>(endpoint)->tracesAction(request, response);
  });
}

std::filesystem::path DebugRestEndpoint::defaultViewerFolder() { return quillo::data::makeAbsoluteDataPath("tracing"); }

std::filesystem::path DebugRestEndpoint::defaultTraceFolder() { return quillo::data::getApplicationDataFolder(1); }

// The allowed set has no slash, backslash, colon or percent sign, so an accepted name is one plain
// ASCII path component. The two dot names would pass the character test and are therefore refused
// first.
bool DebugRestEndpoint::isServableFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") {
    return false;
  }
  for (const char16_t c : name) {
    const bool isAllowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u'-';
    if (!isAllowed) {
      return false;
    }
  }
  return true;
}

http_response DebugRestEndpoint::handleRequest(const AsyncRequestData::Type& type, http_request& request,
                                               const RestRouteResult& route, UploadManager&,
                                               const std::shared_ptr<AsyncRequestData>&) {
  if (type != AsyncRequestData::Type::Get) {
    return http_response(405);
  }
  return handleGet(request, route);
}

http_response DebugRestEndpoint::handleGet(http_request& request, const RestRouteResult& route) {
  http_response response(404);
  const std::u16string action = route.getParameter(u"action");
  if (!action.empty()) {
    runCommand(action, request, response, route);
  }
  return response;
}

void DebugRestEndpoint::viewTraceAction(http_request& request, http_response& response) {
  const auto items = itemsAfter(request, viewTraceName);
  if (!items) {
    return;
  }
  // Without an item after the action the start page is meant; its name goes through the same
  // checks as a requested one.
  const std::u16string name = items->empty() ? u"index.html" : items->front();
  if (!isServableFileName(name)) {
    return;
  }
  if (const auto type = contentTypeOf(std::filesystem::path(quillo::data::wstringToString(name)), viewerTypes)) {
    sendFile(m_viewerFolder, name, *type, response);
  }
}

void DebugRestEndpoint::tracesAction(http_request& request, http_response& response) {
  const auto items = itemsAfter(request, tracesName);
  // There is no default file here: a request without a name stays a 404, and the folder is not
  // listed.
  if (!items || items->empty() || !isServableFileName(items->front())) {
    return;
  }
  const std::u16string& name = items->front();
  if (const auto type = contentTypeOf(std::filesystem::path(quillo::data::wstringToString(name)), traceTypes)) {
    sendFile(m_traceFolder, name, *type, response);
  }
}

bool addDebugRoutes(RestRouter& router, bool isDebugUiEnabled, const std::filesystem::path& viewerFolder,
                    const std::filesystem::path& traceFolder) {
  if (!isDebugUiEnabled) {
    return false;
  }
  // The folders are captured by value because the factory can run after this function's arguments
  // are gone.
  return router.addRouteFactory({RestRoute(u"/pryden/v1/debug"), RestRoute(u"/pryden/v1/debug/{action}"),
                                 RestRoute(u"/pryden/v1/debug/{action}/"), RestRoute(u"/pryden/v1/debug/{action}/{item}")},
                                [viewerFolder, traceFolder] { return std::make_unique<DebugRestEndpoint>(viewerFolder, traceFolder); });
}

bool addDebugRoutes(RestRouter& router) {
  return addDebugRoutes(router, pryden::SettingsRegistry::instance().settings().getBool("EnableDebugUi", false));
}

}  // namespace pryden::shared
